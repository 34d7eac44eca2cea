// Starting the fixture suite the way the golden tests do (see run_environment.hpp).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/run_environment.hpp"

namespace tavu::test::testing {

inline ProgramLaunch fixture_launch(std::vector<std::string> args,
                                    std::map<std::string, std::optional<std::string>> env = {},
                                    std::string program = TAVU_FIXTURE_SUITE) {
    return with_run_variables_cleared(
        ProgramLaunch{std::move(program), std::move(args), "fixture_suite", std::move(env)});
}

}  // namespace tavu::test::testing
