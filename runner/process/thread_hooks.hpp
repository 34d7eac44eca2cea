// The thread-creation hook (threads inherit their creator's test context and get a stack guard)
// and the flush of captured output before an abort.
#pragma once

#include <pthread.h>

#include "tavu/process/test_context.hpp"

namespace tavu::test {

// The process-wide hooks of a run with capture on: threads created by a thread whose test context
// captures inherit that context, and a panic that cannot unwind first flushes the thread's captured
// output to standard output. Installed for the run, removed after it. (A context that does not
// capture is inherited whether or not they are installed.)
void install_capture_hooks();
void remove_capture_hooks();

namespace detail {

bool capture_hooks_installed() noexcept;

// The definition of a C library function that one of ours interposes goes on to: a sanitizer
// runtime linked into the program itself (clang's way) has its own hidden by ours, so RTLD_NEXT
// would skip it; it also exports it as `interceptor_name`, which is asked first.
void* next_definition(const char* name, const char* interceptor_name) noexcept;

// Creates a thread past the hook: for the runner's own test threads, which set up their context and
// stack guard themselves.
int create_thread_unhooked(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                           void* argument) noexcept;

// On a thread that a test started (not the test's own worker): the test's context; null elsewhere.
TestContextHandle context_of_started_thread();

// For a process about to abort with capture on: locks standard output and error for good, removes
// the thread's capture target and writes its bytes to standard output. Does nothing with capture off.
void flush_capture_before_abort() noexcept;

}  // namespace detail
}  // namespace tavu::test
