// The thread-creation hook (threads inherit their creator's test context, and run inside what every
// new thread needs, such as a stack guard) and the flush of captured output before an abort.
#pragma once

#include <pthread.h>

#include "capture/test_context.hpp"

namespace tavu::test {

// The process-wide hooks of a run with capture on: threads created by a thread whose test context
// captures inherit that context, and an abort first flushes the thread's captured output to standard
// output (flush_capture_before_abort). Installed for the run, removed after it. (A context that does
// not capture is inherited whether or not they are installed.)
void install_capture_hooks();
void remove_capture_hooks();

namespace detail {

bool capture_hooks_installed() noexcept;

// What a thread created through the hook runs its start routine inside, for as long as it runs; set
// once by whatever every new thread needs (the stack overflow detection guards each one's stack).
// Null: the start routine runs as it is.
using ThreadStartWrapper = void* (*)(void* (*start)(void*), void* argument);
void set_thread_start_wrapper(ThreadStartWrapper wrapper) noexcept;

// On a thread that a test started (not the test's own worker): the test's context; null elsewhere.
TestContextHandle context_of_started_thread();

// For a process about to abort with capture on: locks standard output and error for good, removes
// the thread's capture target and writes its bytes to standard output. Does nothing with capture off.
void flush_capture_before_abort() noexcept;

}  // namespace detail
}  // namespace tavu::test
