// Starting a program the way the hardware test starts its runner, and waiting for it to end.
#pragma once

#include "tavu/base/result.hpp"
#include "tavu/records/io_error.hpp"

namespace tavu::test {

// Starts the program at the absolute `path` with only `path` as its argument vector, sharing the
// caller's standard streams, environment and working directory, and blocks until it ends.
// The child starts with every signal unblocked and the broken-pipe signal at its default action,
// whatever the caller set. Gives the raw wait status, or the operating-system error of the start
// or the wait.
Result<int, IoError> launch_and_wait(const char* path);

}  // namespace tavu::test
