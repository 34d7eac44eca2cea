/*
 * Lists the selected tests without running them. Each entry is counted, handed to the listing
 * writer and, if a log file is open, written there as a line; the totals reach the writer at the
 * end. The first error ends the listing and is returned.
 */
#include "console/list_console.hpp"

#include <cstdio>
#include <memory>
#include <optional>

#include "console/console_run.hpp"
#include "console/log_file.hpp"
#include "console/log_line.hpp"
#include "options/environment.hpp"
#include "report/report_factory.hpp"
#include "selection/selection.hpp"

namespace tavu::test {
namespace {

// Holds the standard-output lock for the whole listing, so nothing prints into it.
class StdoutLock {
public:
    // The lock is recursive: the thread that holds it can still print to stdout, while stdio calls
    // of other threads on it wait.
    StdoutLock() { flockfile(stdout); }
    ~StdoutLock() { funlockfile(stdout); }
    StdoutLock(const StdoutLock&) = delete;
    StdoutLock& operator=(const StdoutLock&) = delete;
};

}  // namespace

IoStatus list_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink) {
    // Declared first so that it is released last, after the writer and the log file are destroyed.
    const StdoutLock lock;
    std::unique_ptr<ReportWriter> writer =
        make_listing_writer(options.format, std::move(sink), switched_on_by(ENV_LIST_KIND));

    DiscoveryState state;
    std::optional<LogFile> log;
    if (auto opened = open_log_file(options.log_file, log); !opened) return Err<IoError>{std::move(opened).error()};

    if (auto status = writer->on_discovery_start(); !status) return status;
    for (const TestCase& test : select_tests(options, std::move(tests))) {
        const bool benchmark = is_benchmark_body(test.body);
        const std::string_view kind = benchmark ? "benchmark" : "test";
        ++(benchmark ? state.benchmarks : state.tests);
        // Counted in addition to its kind: two tests, one of them ignored, give tests 2 and
        // ignored 1.
        if (test.descriptor.ignore) ++state.ignored;
        if (auto status = writer->on_test_discovered(test.descriptor, kind); !status) return status;
        if (log) {
            if (auto status = log->write(listing_log_line(kind, test.descriptor)); !status) return status;
        }
    }
    return writer->on_discovery_finish(state);
}

}  // namespace tavu::test
