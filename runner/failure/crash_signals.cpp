#include "failure/crash_signals.hpp"

#include <signal.h>

#include <cstdint>
#include <iterator>
#include <mutex>

#include "failure/crash_report.hpp"
#include "failure/stack_overflow.hpp"

namespace tavu::test {
namespace {

struct CrashSignal {
    int signal;
    bool may_be_overflow;  // a fault on a stack's guard area arrives as one of these
    struct sigaction previous;
};

// Each signal's disposition before ours, put back when it arrives.
CrashSignal crash_signals[] = {
    {SIGSEGV, true, {}}, {SIGBUS, true, {}}, {SIGFPE, false, {}}, {SIGILL, false, {}}, {SIGABRT, false, {}},
};

// Async-signal-safe throughout. Runs on the thread's alternate stack: a thread whose stack is
// exhausted faults here, and an abort after a stack overflow comes here too.
void on_crash_signal(int signal, siginfo_t* info, void* /*context*/) {
    const bool raised_by_fault = info->si_code > 0;
    for (CrashSignal& entry : crash_signals) {
        if (entry.signal != signal) continue;
        if (entry.may_be_overflow && raised_by_fault &&
            detail::is_stack_overflow(reinterpret_cast<std::uintptr_t>(info->si_addr))) {
            detail::report_overflow_and_abort();
        }
        detail::report_crash(signal);
        sigaction(signal, &entry.previous, nullptr);
    }
    // A trap repeats on return and meets the previous disposition; a signal that was sent (abort
    // sends one) is sent again, and arrives once this handler returns.
    if (!raised_by_fault) ::raise(signal);
}

void install_handlers(bool overflow_signals_only) {
    struct sigaction action {};
    action.sa_sigaction = &on_crash_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (CrashSignal& entry : crash_signals) {
        if (entry.may_be_overflow == overflow_signals_only) sigaction(entry.signal, &action, &entry.previous);
    }
}

}  // namespace

void install_stack_overflow_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        detail::enable_stack_overflow_detection();
        install_handlers(true);
    });
}

void install_crash_reports() {
    static std::once_flag once;
    std::call_once(once, [] {
        install_stack_overflow_handler();
        install_handlers(false);
    });
}

}  // namespace tavu::test
