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

// The stacks of a thread that its creator joins, in one mapping kept for the next such thread: an
// alternate signal stack and the thread's own stack, each above an inaccessible guard page. A stack
// of the thread library's own making has its pages freed when its thread ends (a call on every
// test's thread) and faulted in again by the next thread on it; one of the caller's making is left
// as it is. The thread keeps the stacks until it ends, so it spends no call on taking them down; the
// creator gives them back only after the join, when nothing can run on them any more. Empty when no
// mapping could be had: the thread then runs on a stack of the thread library's, without a signal
// stack.
class JoinedThreadStacks {
public:
    JoinedThreadStacks() noexcept = default;
    // Stacks whose thread stack holds `stack_size` bytes, from the pool.
    static JoinedThreadStacks take(std::size_t stack_size) noexcept;
    JoinedThreadStacks(JoinedThreadStacks&& other) noexcept;
    JoinedThreadStacks& operator=(JoinedThreadStacks&& other) noexcept;
    JoinedThreadStacks(const JoinedThreadStacks&) = delete;
    JoinedThreadStacks& operator=(const JoinedThreadStacks&) = delete;
    // Gives the stacks back: only once the thread they were lent to has been joined, or never ran.
    ~JoinedThreadStacks();

    explicit operator bool() const noexcept { return slot_ != nullptr; }
    // The thread stack's lowest address and size, for the thread's creation attributes.
    void* stack_low() const noexcept;
    std::size_t stack_size() const noexcept { return stack_size_; }
    // What the thread passes to guard_joined_thread().
    void* slot() const noexcept { return slot_; }
    // For a thread that was detached and may still run on them: the stacks are left to it for good.
    void leave_to_detached_thread() noexcept { slot_ = nullptr; }

private:
    JoinedThreadStacks(void* slot, std::size_t stack_size) noexcept : slot_(slot), stack_size_(stack_size) {}
    void* slot_ = nullptr;
    std::size_t stack_size_ = 0;
};

// On a thread its creator joins, first thing: makes overflows of its stack detectable until it
// ends. `slot`: the JoinedThreadStacks it runs on (null: a stack of the thread library's, whose guard
// area is looked up at a fault). The signal stack goes in when detection is on, unless the thread has
// one already.
void guard_joined_thread(void* slot) noexcept;

}  // namespace tavu::test::detail
