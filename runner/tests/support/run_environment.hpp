// Launching a program of the project as the command line alone says: nothing of the caller's
// environment that steers a run leaks in, and two test threads whatever the machine has.
#pragma once

#include <optional>

#include "options/environment.hpp"
#include "runner/tests/support/program_run.hpp"

namespace tavu::test::testing {

// Unsets every variable that steers a run, except those `launch` already sets or unsets, and runs
// with two test threads unless it says otherwise.
inline ProgramLaunch with_run_variables_cleared(ProgramLaunch launch) {
    for (const char* name : RUN_VARIABLES) launch.env.try_emplace(name, std::nullopt);
    launch.env.try_emplace(ENV_THREADS, "2");
    return launch;
}

}  // namespace tavu::test::testing
