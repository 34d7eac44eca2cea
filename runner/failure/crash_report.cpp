#include "failure/crash_report.hpp"

#include <signal.h>

#include <atomic>
#include <string_view>

#include "base/numbers.hpp"
#include "failure/process_end.hpp"
#include "failure/running_tests.hpp"
#include "output/held_report.hpp"
#include "output/runner_streams.hpp"
#include "records/exit_status_text.hpp"

namespace tavu::test::detail {
namespace {

std::atomic<bool> crash_reported{false};

}  // namespace

void report_crash(int signal) noexcept {
    if (crash_reported.exchange(true)) return;
    if (const ProcessEndReporter reporter = process_end_reporter()) return reporter(ProcessEnd::Signal, signal);
    // Results reported before the crash go out first: the process ends when this handler is done.
    await_report_sent();
    const DecimalText number(static_cast<std::uint64_t>(signal));
    // The headline in pieces: nothing here may allocate.
    char headline[128];
    std::size_t used = 0;
    for (const std::string_view piece :
         {std::string_view("\nerror: signal "), number.view(), std::string_view(" ("), signal_name(signal),
          std::string_view(") while these tests were running:\n")}) {
        for (const char c : piece) {
            if (used < sizeof headline) headline[used++] = c;
        }
    }
    write_running_tests_report(runner_stderr_fd(), std::string_view(headline, used), false);
}

}  // namespace tavu::test::detail
