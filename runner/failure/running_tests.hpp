// The tests whose bodies run at this moment, for the reports written when a test ends the whole
// process (an exit from inside a test, a crash signal, an abort): they name the running tests and
// write what each captured so far, which would otherwise be lost with the process.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavu::test {

class TestContext;

// Lists a test as running from construction until end() (or destruction). The context must outlive
// the entry.
class RunningTestEntry {
public:
    explicit RunningTestEntry(const TestContext* context) noexcept;
    ~RunningTestEntry() { end(); }
    RunningTestEntry(const RunningTestEntry&) = delete;
    RunningTestEntry& operator=(const RunningTestEntry&) = delete;

    // Takes the test off the list. Once a report of the running tests has begun, it never returns:
    // the report may be reading the context, and the process is about to end.
    void end() noexcept;

private:
    std::size_t slot_;
};

// Makes an exit from inside a test (std::exit, std::quick_exit, a return from main on another
// thread) while a run is in progress end with a report of the running tests and the failure
// status, instead of whatever status the test chose. The runner's own exits bypass these handlers.
void begin_exit_watch();
void end_exit_watch();

namespace detail {

// Async-signal-safe, for a process that is about to end: calls `visit` for each running test (whose
// context then stays valid for as long as the process lives); gives their count.
std::size_t visit_running_tests(void (*visit)(const TestContext& test, void* argument) noexcept,
                                void* argument) noexcept;

// Async-signal-safe: `headline`, the names of the running tests, then each one's captured output
// so far, to `fd`. Without `wait`, a buffer another thread is writing to is skipped with a note.
// Returns whether any test was running (nothing is written otherwise).
bool write_running_tests_report(int fd, std::string_view headline, bool wait) noexcept;

}  // namespace detail
}  // namespace tavu::test
