// Who hears how the process ends while tests run. By default the terminal: the crash report, the
// report of an exit from inside a test, and the captured output written before an abort. A
// supervised run's worker process installs a reporter instead, which tells its supervisor.
#pragma once

namespace tavu::test {

enum class ProcessEnd : unsigned char {
    Signal,  // a crash signal (a fault, an abort, a stack overflow's abort), `value` its number
    Exit,    // an exit from inside a test, `value` its status
};

// Async-signal-safe, called at most once per process on the thread that ends it. Returns, and the
// process ends as it would have: by the signal, or with the exit status.
using ProcessEndReporter = void (*)(ProcessEnd how, int value) noexcept;

// Before any test runs.
void set_process_end_reporter(ProcessEndReporter reporter) noexcept;
// Null unless a reporter was set.
ProcessEndReporter process_end_reporter() noexcept;

}  // namespace tavu::test
