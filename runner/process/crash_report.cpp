#include "tavu/process/crash_report.hpp"

#include <signal.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <string_view>

#include "tavu/process/fd_write.hpp"
#include "tavu/process/held_report.hpp"
#include "tavu/process/output_dispatch.hpp"
#include "tavu/process/running_tests.hpp"
#include "tavu/process/stack_overflow.hpp"

namespace tavu::test {
namespace {

std::atomic<bool> crash_reported{false};
// Segmentation faults and bus errors go through the stack overflow handler.
constexpr int HANDLED_HERE[] = {SIGFPE, SIGILL, SIGABRT};
struct sigaction previous_actions[std::size(HANDLED_HERE)];

std::string_view signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
    }
    return "a crash signal";
}

void on_crash(int signal, siginfo_t* info, void* /*context*/) {
    detail::report_crash(signal);
    for (std::size_t i = 0; i < std::size(HANDLED_HERE); ++i) {
        if (HANDLED_HERE[i] == signal) sigaction(signal, &previous_actions[i], nullptr);
    }
    // A trap repeats on return and meets the previous disposition; a signal that was sent (abort
    // sends one) is sent again, and arrives once this handler returns.
    if (info->si_code <= 0) ::raise(signal);
}

}  // namespace

void install_crash_reports() {
    static std::once_flag once;
    std::call_once(once, [] {
        install_stack_overflow_handler();
        struct sigaction action {};
        action.sa_sigaction = &on_crash;
        // On the alternate stack where the thread has one: an abort after a stack overflow comes here.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(HANDLED_HERE); ++i) {
            sigaction(HANDLED_HERE[i], &action, &previous_actions[i]);
        }
    });
}

namespace detail {

void report_crash(int signal) noexcept {
    if (crash_reported.exchange(true)) return;
    // Results reported before the crash go out first: the process ends when this handler is done.
    await_report_sent();
    char number[4] = {};  // crash signals have at most two digits
    std::size_t length = 0;
    if (signal >= 10) number[length++] = static_cast<char>('0' + signal / 10);
    number[length++] = static_cast<char>('0' + signal % 10);
    // The headline in pieces: nothing here may allocate.
    char headline[128];
    std::size_t used = 0;
    for (const std::string_view piece : {std::string_view("\nerror: signal "), std::string_view(number, length),
                                         std::string_view(" ("), signal_name(signal),
                                         std::string_view(") while these tests were running:\n")}) {
        for (const char c : piece) {
            if (used < sizeof headline) headline[used++] = c;
        }
    }
    write_running_tests_report(runner_stderr_fd(), std::string_view(headline, used), false);
}

}  // namespace detail
}  // namespace tavu::test
