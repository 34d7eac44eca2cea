// How a run survives its tests, as the environment asks: in a worker process that a first process
// watches, with a time limit per test, with retries of failed tests, and as a build system that runs
// the program asks (its time-out of the whole program, its file of early ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/duration.hpp"

namespace tavu::test {

struct SurvivalSettings {
    bool supervise = false;                                  // TAVU_TEST_SUPERVISE
    std::optional<Duration> test_time_limit = std::nullopt;  // TAVU_TEST_TIMEOUT
    // When TAVU_TEST_TIMEOUT is not set: a little under the build system's TEST_TIMEOUT, counted from
    // the run's start, so that the run ends itself and names the tests it cut.
    std::optional<Duration> run_time_limit = std::nullopt;
    std::uint64_t retries = 0;                                      // TAVU_TEST_RETRIES
    std::optional<std::string> premature_exit_file = std::nullopt;  // TEST_PREMATURE_EXIT_FILE
    bool operator==(const SurvivalSettings&) const = default;
};

// Reads the settings; a malformed TAVU_TEST_TIMEOUT or TAVU_TEST_RETRIES (or a zero time limit) is an
// unrecoverable failure of the calling thread, like every variable of ours. A TEST_TIMEOUT that is
// not a whole number of seconds is the build system's and is passed over.
SurvivalSettings read_survival_settings();

// How much earlier than the build system's time-out a run ends itself: enough to write its reports
// before the build system's SIGTERM, little against the time-out.
Duration run_time_limit_under(Duration build_system_timeout);

}  // namespace tavu::test
