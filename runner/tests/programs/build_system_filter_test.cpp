// A build system's test filter (TESTBRIDGE_TEST_ONLY, from `bazel test --test_filter=...`) selects
// as one more filter given last on the command line would.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/output_masks.hpp"

namespace tavu::test::testing {
namespace {

struct Case {
    const char* what;
    std::optional<std::string> filter;      // the variable, unset when absent
    std::vector<std::string> args;          // with the variable
    std::vector<std::string> same_as_args;  // the command line that must do the same without it
};

// Serial runs, so that two runs report in the same order.
const Case CASES[] = {
    {"a substring", "parser", {"--test-threads", "1"}, {"--test-threads", "1", "parser"}},
    {"an exact name", "passes", {"--exact", "--test-threads", "1"}, {"--exact", "--test-threads", "1", "passes"}},
    {"beside the command line's",
     "parser",
     {"multi", "--test-threads", "1"},
     {"multi", "--test-threads", "1", "parser"}},
    {"with a skip",
     "parser",
     {"--skip", "truncated", "--test-threads", "1"},
     {"--skip", "truncated", "--test-threads", "1", "parser"}},
    {"that matches nothing", "no_such_test", {"--test-threads", "1"}, {"--test-threads", "1", "no_such_test"}},
    {"in a listing", "parser", {"--list"}, {"--list", "parser"}},
    {"empty", "", {"--test-threads", "1"}, {"--test-threads", "1"}},
    {"unset", std::nullopt, {"--test-threads", "1"}, {"--test-threads", "1"}},
};

TEST(BuildSystemFilter, SelectsAsAFilterOnTheCommandLine) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        const ProgramRun with_variable = run_program(fixture_launch(c.args, {{"TESTBRIDGE_TEST_ONLY", c.filter}}));
        const ProgramRun with_arguments = run_program(fixture_launch(c.same_as_args));
        EXPECT_EQ(observed_run(with_variable), observed_run(with_arguments));
    }
}

}  // namespace
}  // namespace tavu::test::testing
