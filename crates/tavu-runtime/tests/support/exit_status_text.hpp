// How an ended child process ended, as one line of text ("exit status: 3", "signal: 9 (SIGKILL)").
#pragma once

#include <string>

namespace tavu::test {

// `wait_status` is the raw status word from waitpid.
std::string exit_status_text(int wait_status);

}  // namespace tavu::test
