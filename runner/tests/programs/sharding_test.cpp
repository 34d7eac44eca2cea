// The fixture suite split across machines by the sharding variables: every selected test runs in
// exactly one shard, whatever the filters, skips, ignored mode and seed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/output_masks.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// What one JSON run reported: the names of its results, the order it started them in, its counts.
struct JsonRun {
    // In the order the results were printed, which may vary between runs with several threads;
    // sort before comparing.
    std::vector<std::string> names;
    std::vector<std::string> started;
    // Read from the suite's started event, while filtered_out comes from its closing ok or failed
    // event. A count whose event does not appear stays 0.
    std::uint64_t test_count = 0;
    std::uint64_t filtered_out = 0;
};

// Adds the JSON options in front of the selection, runs the fixture suite and sorts each output
// line into the fields of JsonRun.
JsonRun json_run(const std::vector<std::string>& selection, Env env) {
    std::vector<std::string> args = {"-Z", "unstable-options", "--format", "json"};
    args.insert(args.end(), selection.begin(), selection.end());
    env.emplace("TAVU_TEST_UNSTABLE", "1");
    const ProgramRun run = run_program(fixture_launch(args, env));
    JsonRun result;
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and this
    // function returns one.
    EXPECT_TRUE(run.exited()) << run.err;
    std::size_t at = 0;
    // Steps from newline to newline. For "a\nb\n" the pieces start at 0 and 2, and the search from
    // 4 finds nothing more; a last line without a newline would be left out.
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
        // Throws on a line that is not JSON, which fails the calling test. As the value is const,
        // operator[] does not insert missing keys, so each key read that way must be present.
        const auto line = nlohmann::json::parse(run.out.substr(at, end - at));
        const std::string event = line.value("event", "");
        if (line["type"] == "suite" && event == "started") result.test_count = line["test_count"];
        if (line["type"] == "test" && event == "started") result.started.push_back(line["name"]);
        if (line["type"] == "suite" && (event == "ok" || event == "failed")) result.filtered_out = line["filtered_out"];
        // A test event other than started and timeout is a result. Those two are left out so that
        // a test is not listed again beside its outcome.
        if (line["type"] == "bench" || (line["type"] == "test" && event != "started" && event != "timeout")) {
            result.names.push_back(line["name"]);
        }
    }
    return result;
}

// Indexes count from 0, so 0 to total - 1 are valid. Nothing is checked here, which lets a test
// build a bad pair such as shard(5, 5).
Env shard(std::uint64_t index, std::uint64_t total) {
    return {{"TEST_SHARD_INDEX", std::to_string(index)}, {"TEST_TOTAL_SHARDS", std::to_string(total)}};
}

struct Selection {
    const char* what;
    std::vector<std::string> args;
};

// Each entry goes unchanged to the direct run and to every shard. The seeds are fixed, so all runs
// of an entry work from the same shuffle.
const Selection SELECTIONS[] = {
    {"everything", {}},
    {"filters", {"parser", "must_panic", "passes"}},
    {"skips", {"--skip", "must_panic", "--skip", "throws"}},
    {"ignored included", {"--include-ignored"}},
    {"only ignored", {"--ignored"}},
    {"shuffled", {"--shuffle-seed", "42"}},
    {"all at once", {"--include-ignored", "--shuffle-seed", "7", "--skip", "print", "a"}},
};

// The run without sharding variables is the reference. For one to five shards, the results of all
// shards together must equal its results.
TEST(Sharding, ShardsPartitionTheDirectRunsSelection) {
    for (const Selection& selection : SELECTIONS) {
        const JsonRun direct = json_run(selection.args, {});
        // With an empty selection, the comparison of the shards below would hold without showing
        // anything.
        ASSERT_FALSE(direct.names.empty()) << selection.what;
        // Selected plus filtered out is the whole suite. If 10 tests are selected and 5 filtered
        // out, the table has 15, and a shard that runs 4 of them must report 11 as filtered out.
        const std::uint64_t table_size = direct.names.size() + direct.filtered_out;
        std::vector<std::string> expected = direct.names;
        std::sort(expected.begin(), expected.end());

        for (std::uint64_t total = 1; total <= 5; ++total) {
            SCOPED_TRACE(std::string(selection.what) + ", " + std::to_string(total) + " shards");
            std::vector<std::string> together;
            // Starts at the upper bound, and `largest` at 0, so the first shard already brings
            // both to real sizes.
            std::size_t smallest = direct.names.size();
            std::size_t largest = 0;
            for (std::uint64_t index = 0; index < total; ++index) {
                const JsonRun part = json_run(selection.args, shard(index, total));
                EXPECT_EQ(part.test_count, part.names.size());
                // Tests left to other shards count as filtered out.
                EXPECT_EQ(part.filtered_out, table_size - part.names.size());
                together.insert(together.end(), part.names.begin(), part.names.end());
                smallest = std::min(smallest, part.names.size());
                largest = std::max(largest, part.names.size());
            }
            std::sort(together.begin(), together.end());
            EXPECT_EQ(together, expected);  // disjoint, and nothing missing
            // Shards are as even as they can be: 10 tests over 3 shards make 4, 3 and 3. The
            // unsigned difference cannot wrap, because after one shard `largest` is at least
            // `smallest`.
            EXPECT_LE(largest - smallest, 1u);
        }
    }
}

// Sharding comes before the shuffle: the seed orders a shard but never moves a test to another one.
TEST(Sharding, TheSeedOrdersAShardWithoutChangingIt) {
    // Collected over all three shards, since two seeds may happen to give a small shard the same
    // order. One shard that differs is enough.
    bool some_order_differs = false;
    for (std::uint64_t index = 0; index < 3; ++index) {
        JsonRun first = json_run({"--shuffle-seed", "1"}, shard(index, 3));
        JsonRun second = json_run({"--shuffle-seed", "2"}, shard(index, 3));
        // The printed seed repeats a shard's order.
        EXPECT_EQ(json_run({"--shuffle-seed", "1"}, shard(index, 3)).started, first.started);
        // Has to come before the sorts below, which overwrite the order being compared. After them
        // only the membership of the shard is left to check.
        some_order_differs = some_order_differs || first.started != second.started;
        std::sort(first.started.begin(), first.started.end());
        std::sort(second.started.begin(), second.started.end());
        EXPECT_EQ(first.started, second.started) << "shard " << index;
    }
    EXPECT_TRUE(some_order_differs);
}

// Each row sets the two variables and expects exit status 101, no standard output and the row's
// message.
TEST(Sharding, MalformedVariablesEndTheProcessLikeAnyMalformedVariable) {
    struct Case {
        // An absent value leaves the variable unset, which is not the same as an empty one: an
        // empty total is reported as malformed, an absent one as not set.
        std::optional<std::string> total, index;
        std::string message;
    };
    // Both sides of the range are tried: with 3 shards the index -1 is too low and 3 is the first
    // one too high. 18446744073709551616 is 2 to the power of 64, which a 64-bit number would wrap
    // to the valid index 0, so it must be refused as written.
    const Case cases[] = {
        {"three", "0", "TEST_TOTAL_SHARDS is `three`, should be a positive integer."},
        {"0", "0", "TEST_TOTAL_SHARDS is `0`, should be a positive integer."},
        {"", "0", "TEST_TOTAL_SHARDS is ``, should be a positive integer."},
        {"3", "-1", "TEST_SHARD_INDEX is `-1`, should be a number below TEST_TOTAL_SHARDS (`3`)."},
        {"3", "3", "TEST_SHARD_INDEX is `3`, should be a number below TEST_TOTAL_SHARDS (`3`)."},
        {"3", "18446744073709551616",
         "TEST_SHARD_INDEX is `18446744073709551616`, should be a number below TEST_TOTAL_SHARDS (`3`)."},
        {"3", std::nullopt, "TEST_TOTAL_SHARDS is `3`, but TEST_SHARD_INDEX is not set."},
        {std::nullopt, "1", "TEST_SHARD_INDEX is `1`, but TEST_TOTAL_SHARDS is not set."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProgramRun run =
            run_program(fixture_launch({}, {{"TEST_TOTAL_SHARDS", c.total}, {"TEST_SHARD_INDEX", c.index}}));
        EXPECT_EQ(run.exit_code(), 101);
        EXPECT_EQ(run.out, "");
        // The thread id, line and column vary, so they are masked first. MatchesRegex has to cover
        // the whole text, hence the `.*` at the end.
        EXPECT_THAT(mask_variable_parts(run.err),
                    ::testing::MatchesRegex(
                        "\nthread 'main' \\(<tid>\\) panicked at runner/options/shard_env\\.cpp:<line>:<column>:\n.*"));
        // The location line's colon before the message and the note after it pin the message down
        // as complete, with nothing added at either end.
        EXPECT_THAT(run.err, ::testing::HasSubstr(":\n" + c.message + "\nnote: "));
    }
    // The whole text once, as a user sees it.
    golden::expect_golden("fixture/exit_101_shard_index_too_large.txt",
                          observed_run(run_program(fixture_launch({}, shard(5, 5)))));
}

// One environment is a valid shard, the other a total that ends a run with 101. The listing must
// match the plain one under both.
TEST(Sharding, AListingIsNeitherShardedNorJudgedByTheVariables) {
    const ProgramRun plain = run_program(fixture_launch({"--list"}));
    for (const Env& env : {shard(1, 3), Env{{"TEST_TOTAL_SHARDS", "0"}}}) {
        const ProgramRun run = run_program(fixture_launch({"--list"}, env));
        EXPECT_EQ(observed_run(run), observed_run(plain));
    }
}

TEST(Sharding, TheStatusFileIsTouchedByARunOnly) {
    TempDirectory dir;
    const std::string status = dir.path("shard-status");
    // The listing goes first, while the file does not exist yet, so its absence afterwards shows
    // that listing did not create it.
    ASSERT_EQ(run_program(fixture_launch({"--list"}, {{"TEST_SHARD_STATUS_FILE", status}})).exit_code(), 0);
    EXPECT_FALSE(std::filesystem::exists(status));

    Env env = shard(0, 2);
    env.emplace("TEST_SHARD_STATUS_FILE", status);
    // One selected test over two shards leaves one shard empty; this shard has to succeed and
    // touch the file in either case.
    EXPECT_EQ(run_program(fixture_launch({"--exact", "passes"}, env)).exit_code(), 0);
    EXPECT_TRUE(std::filesystem::exists(status));

    // A place the run cannot write to is an output error: nothing runs.
    const ProgramRun unwritable = run_program(
        fixture_launch({"--exact", "passes"}, {{"TEST_SHARD_STATUS_FILE", dir.path("missing/shard-status")}}));
    // This launch sets no shard variables, so the status file matters to an unsharded run as well.
    EXPECT_EQ(unwritable.exit_code(), 101);
    EXPECT_EQ(unwritable.out, "");
    EXPECT_EQ(unwritable.err, "error: io error when listing tests: Custom { kind: NotFound, error: \"cannot write " +
                                  dir.path("missing/shard-status") + ": No such file or directory (os error 2)\" }\n");
}

}  // namespace
}  // namespace tavu::test::testing
