// Ending the process from inside the runner.
#pragma once

#include <string>
#include <vector>

namespace tavu::test {

// The status of every run, listing or start-up that fails.
inline constexpr int EXIT_FAILURE_STATUS = 101;

// Flushes the standard streams as the runner and the tests use them.
void flush_standard_streams();

// Flushes standard output and error, then ends the process with `status` at once: no static
// destructors run, so test threads still running after fail-fast cannot race with them.
[[noreturn]] void exit_process(int status);

// The process's arguments as the operating system passed them (the program name first).
std::vector<std::string> process_arguments();

}  // namespace tavu::test
