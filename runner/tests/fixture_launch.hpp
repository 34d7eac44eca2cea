// Starting the fixture suite the way the golden tests do: nothing of the caller's environment that
// steers a run leaks in, and two test threads whatever the machine has.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runner/tests/support/program_run.hpp"

namespace tavu::test::testing {

inline ProgramLaunch fixture_launch(std::vector<std::string> args,
                                    std::map<std::string, std::optional<std::string>> env = {},
                                    std::string program = TAVU_FIXTURE_SUITE) {
    ProgramLaunch launch{std::move(program), std::move(args), "fixture_suite", std::move(env)};
    for (const char* name : {"TAVU_TEST_UNSTABLE", "TAVU_TEST_NOCAPTURE", "TAVU_TEST_SHUFFLE", "TAVU_TEST_SHUFFLE_SEED",
                             "TAVU_BACKTRACE", "TAVU_TEST_TIME_UNIT", "TAVU_TEST_TIME_INTEGRATION", "TAVU_TEST_TIME_DOC",
                             "TAVU_TEST_LIST_KIND", "TAVU_TEST_JUNIT_FILE", "TAVU_TEST_JSON_FILE", "XML_OUTPUT_FILE",
                             "TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", "TEST_SHARD_STATUS_FILE", "TAVU_TEST_HTML_FILE",
                             "TAVU_TEST_TRACE_FILE", "TESTBRIDGE_TEST_ONLY"}) {
        launch.env.try_emplace(name, std::nullopt);
    }
    launch.env.try_emplace("TAVU_TEST_THREADS", "2");
    return launch;
}

}  // namespace tavu::test::testing
