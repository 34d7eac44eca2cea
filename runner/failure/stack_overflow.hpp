// Stack overflow detection: telling a fault in a stack's guard area from other faults, naming the
// overflowing thread before aborting, and the per-thread pieces it relies on (the stack's guard area
// and an alternate signal stack). The signal handler itself is crash_signals.hpp's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tavu::test::detail {

// Guards the calling thread (normally the main thread) and, through the thread-creation hook, every
// thread created from now on. Once per process.
void enable_stack_overflow_detection() noexcept;
bool stack_overflow_detection_installed() noexcept;

// Async-signal-safe: whether a fault at `address` on the calling thread hit its stack's guard area.
bool is_stack_overflow(std::uintptr_t address) noexcept;
// Async-signal-safe: "thread 'NAME' (TID) has overflowed its stack" and the abort text on the
// runner's standard error, then abort.
[[noreturn]] void report_overflow_and_abort() noexcept;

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

// An alternate signal stack lent to a thread that its creator joins. The thread keeps it until it
// ends, so it spends no call on taking it down; the creator gives it back only after the join, when
// no signal can land on it any more. Empty when detection is off or no stack could be had.
class JoinedThreadSignalStack {
public:
    JoinedThreadSignalStack() noexcept = default;
    // Takes a stack from the pool when detection is on.
    static JoinedThreadSignalStack take() noexcept;
    JoinedThreadSignalStack(JoinedThreadSignalStack&& other) noexcept;
    JoinedThreadSignalStack& operator=(JoinedThreadSignalStack&& other) noexcept;
    JoinedThreadSignalStack(const JoinedThreadSignalStack&) = delete;
    JoinedThreadSignalStack& operator=(const JoinedThreadSignalStack&) = delete;
    // Gives the stack back: only once the thread it was lent to has been joined, or never ran.
    ~JoinedThreadSignalStack();

    // What the thread passes to guard_joined_thread().
    void* mapping() const noexcept { return mapping_; }
    // For a thread that was detached and may still run on it: the stack is left to it for good.
    void leave_to_detached_thread() noexcept { mapping_ = nullptr; }

private:
    explicit JoinedThreadSignalStack(void* mapping) noexcept : mapping_(mapping) {}
    void* mapping_ = nullptr;
};

// On a thread its creator joins, first thing: makes overflows of its stack detectable until it
// ends, on the lent `signal_stack_mapping` (null: nothing to install) unless it has a stack already.
void guard_joined_thread(void* signal_stack_mapping) noexcept;

}  // namespace tavu::test::detail
