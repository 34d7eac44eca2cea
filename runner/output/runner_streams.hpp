// The runner's own standard output and error: what its reports and error lines go through, out of
// reach of the capture of test output and of a test that closes or replaces descriptors 1 and 2.
#pragma once

#include <cstdio>
#include <string_view>

namespace tavu::test {

// The process's own standard output and error streams. Once the capture dispatch is installed the
// `stdout` and `stderr` variables name the dispatching streams; output that must never be captured
// (the runner's reports) and flushing before the process ends go through these.
FILE* real_stdout();
FILE* real_stderr();

// Takes the runner's own duplicates of descriptors 1 and 2 (once per process, before tests run), so
// that a test that closes or replaces them hides nothing the runner writes from then on.
void keep_original_output();
// Standard output as it was when keep_original_output() ran: where a run with capture reports.
// real_stdout() before that, or when no duplicate could be taken.
FILE* report_stdout();

namespace detail {

// Called once, by the capture dispatch before it puts its own streams in place of `stdout` and
// `stderr`: the streams they were.
void remember_real_streams(FILE* out, FILE* err) noexcept;

// Standard error as it was when keep_original_output() ran (STDERR_FILENO before). Signal-safe.
int runner_stderr_fd() noexcept;
// Writes all of `bytes` there, unbuffered: the runner's error lines reach the terminal even after a
// test replaced descriptor 2.
void write_runner_stderr(std::string_view bytes) noexcept;

}  // namespace detail
}  // namespace tavu::test
