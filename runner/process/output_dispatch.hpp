// Routes C stdio and the standard iostreams through the per-thread capture target: a thread with a
// target appends to it, any other thread prints to the process's real streams as before.
#pragma once

#include <cstdio>
#include <string_view>

namespace tavu::test {

// Installs the dispatch. Idempotent; threads without a target print to the real standard output
// and error as before.
void install_output_dispatch();

// The process's own standard output and error streams. After install_output_dispatch() the `stdout`
// and `stderr` variables name the dispatching streams; output that must never be captured (the
// runner's reports) and flushing before the process ends go through these.
FILE* real_stdout();
FILE* real_stderr();

// Takes the runner's own duplicates of descriptors 1 and 2 (once per process, before tests run), so
// that a test that closes or replaces them hides nothing the runner writes from then on.
void keep_original_output();
// Standard output as it was when keep_original_output() ran: where a run with capture reports.
// real_stdout() before that, or when no duplicate could be taken.
FILE* report_stdout();

namespace detail {

// Standard error as it was when keep_original_output() ran (STDERR_FILENO before). Signal-safe.
int runner_stderr_fd() noexcept;
// Writes all of `bytes` there, unbuffered: the runner's error lines reach the terminal even after a
// test replaced descriptor 2.
void write_runner_stderr(std::string_view bytes) noexcept;

// Takes the locks of every standard output and error stream and never releases them.
void lock_standard_streams_for_good() noexcept;

}  // namespace detail
}  // namespace tavu::test
