// The report of a crash in a run: before the process dies by a segmentation fault, bus error,
// floating-point trap, illegal instruction or abort, it names the running tests and writes what they
// captured so far. The signal then takes its usual course (core dump, the shell's message).
#pragma once

namespace tavu::test::detail {

// Async-signal-safe: the report of the running tests for `signal`, on standard error as the runner
// kept it. At most once per process; nothing when no test runs.
void report_crash(int signal) noexcept;

}  // namespace tavu::test::detail
