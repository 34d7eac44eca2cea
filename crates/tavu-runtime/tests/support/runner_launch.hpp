// Starting a program the way the hardware test starts its runner, and waiting for it to end.
#pragma once

#include "base/result.hpp"
#include "records/io_error.hpp"

namespace tavu::test {

// Starts the program at the absolute `path` with only `path` as its argument vector, sharing the
// caller's standard streams, environment and working directory, and blocks until it ends.
// The child starts with every signal unblocked and the broken-pipe signal at its default action,
// whatever the caller set. Gives the raw wait status, or the operating-system error of the start
// or the wait.
// The program never outlives the caller: it is killed when the caller's process ends while it
// runs. A SIGINT or SIGTERM to the caller meanwhile is passed on to it (unless the caller ignores
// that signal), and once it has ended the caller ends by that signal too.
Result<int, IoError> launch_and_wait(const char* path);

}  // namespace tavu::test
