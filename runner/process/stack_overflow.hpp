// Stack overflow detection: a signal handler that names the overflowing thread before aborting, and
// the per-thread pieces it relies on (the stack's guard area and an alternate signal stack).
#pragma once

#include <cstddef>

namespace tavu::test {

// Makes the process report stack overflows ("has overflowed its stack") on every thread.
void install_stack_overflow_handler();

namespace detail {

bool stack_overflow_detection_installed() noexcept;

// Makes overflows of the calling thread's stack detectable for as long as it lives: records the
// guard area below the stack (for a thread the hook created, where to look for it at a fault) and
// gives the thread an alternate signal stack unless it has one.
class ThreadStackGuard {
public:
    // Whether the calling thread may be the process's main thread, whose stack is found another way.
    enum class Thread { Any, CreatedByHook };
    explicit ThreadStackGuard(Thread thread = Thread::Any) noexcept;
    ~ThreadStackGuard();
    ThreadStackGuard(const ThreadStackGuard&) = delete;
    ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

private:
    void* signal_stack_mapping_ = nullptr;  // the alternate signal stack's mapping, guard page first
};

}  // namespace detail
}  // namespace tavu::test
