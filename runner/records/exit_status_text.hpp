// How an ended process ended, as one line of text ("exit status: 3", "signal: 9 (SIGKILL)"): the
// hardware test's K7Q5 runner, and a supervised run's worker process.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

// `wait_status` is the raw status word from waitpid.
std::string exit_status_text(int wait_status);

// The name of a classic signal of Linux x86-64 ("SIGKILL"); empty for any other number. Safe in a
// signal handler.
std::string_view signal_name(int signal) noexcept;

// A signal's number, then " (NAME)" for the classic signals of Linux x86-64 ("9 (SIGKILL)", "34").
std::string signal_text(int signal);

}  // namespace tavu::test
