// The messages of tests that the runner cut short, one wording for every way a run is watched.
#pragma once

#include <string>

#include "records/duration.hpp"

namespace tavu::test {

// A test still running at TAVU_TEST_TIMEOUT: "test timed out after 2s".
std::string timed_out_message(Duration limit);
// A test still running when the run ended itself under the build system's time-out.
std::string run_time_limit_message(Duration limit);
// A test still running beside one that timed out, in a run that cannot stop a thread.
std::string ended_beside_time_out_message();
// A test still running when a stop signal arrived.
std::string stopped_message(int signal);
// The test whose process ended while it ran (a signal, an exit, an abort), or one running when its
// process ended unexplained: "test process ended with signal: 11 (SIGSEGV)".
std::string process_ended_message(int wait_status);

}  // namespace tavu::test
