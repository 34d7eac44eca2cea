// The two system calls each test thread of the runner makes before its test: it names itself and
// sets a signal stack of the runner's size. The bare baselines make them too, to measure the floor
// with them; no signal comes there, so all their threads share one stack.
#pragma once

#include <signal.h>
#include <sys/prctl.h>

#include <cstddef>

namespace tavu::test::bench {

inline void make_runner_thread_calls(const char* name) {
    constexpr std::size_t SIGNAL_STACK_BYTES = 64 * 1024;  // the runner's
    alignas(16) static char signal_stack_bytes[SIGNAL_STACK_BYTES];
    prctl(PR_SET_NAME, name, 0, 0, 0);  // the kernel keeps 15 bytes of it
    stack_t signal_stack{};
    signal_stack.ss_sp = signal_stack_bytes;
    signal_stack.ss_size = sizeof signal_stack_bytes;
    sigaltstack(&signal_stack, nullptr);
}

}  // namespace tavu::test::bench
