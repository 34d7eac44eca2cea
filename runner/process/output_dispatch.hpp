// Routes C stdio and the standard iostreams through the per-thread capture target: a thread with a
// target appends to it, any other thread prints to the process's real streams as before.
#pragma once

#include <cstdio>

namespace tavu::test {

// Installs the dispatch. Idempotent; threads without a target print to the real standard output
// and error as before.
void install_output_dispatch();

// The process's own standard output and error streams. After install_output_dispatch() the `stdout`
// and `stderr` variables name the dispatching streams; output that must never be captured (the
// runner's reports) and flushing before the process ends go through these.
FILE* real_stdout();
FILE* real_stderr();

namespace detail {

// Takes the locks of every standard output and error stream and never releases them.
void lock_standard_streams_for_good() noexcept;

}  // namespace detail
}  // namespace tavu::test
