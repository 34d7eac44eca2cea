// The trace file: the run in the Trace Event Format, as trace viewers read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "report/trace_file.hpp"
#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/temp_directory.hpp"
#include "runner/tests/support/view_driver.hpp"

namespace tavu::test {
namespace {

using namespace view_testing;
using Json = nlohmann::json;

// Replays each scripted run into the trace writer and compares the whole file with a golden one.
TEST(TraceFile, HoldsEveryEventOfTheRun) {
    for (const ScriptedView& script : SCRIPTED_VIEWS) {
        SCOPED_TRACE(script.name);
        ViewDriver run(make_trace_file);
        script.drive(run);
        ASSERT_EQ(run.finish(script.run_micros), std::nullopt);
        // Checked apart from the golden text, so that a golden file regenerated from broken output
        // would still fail here.
        EXPECT_TRUE(Json::accept(run.text())) << run.text();
        golden::expect_golden("trace/" + std::string(script.name) + ".json", run.text());
    }
}

// The driving itself reports nothing; the error has to be kept and come out of finish.
TEST(TraceFile, AnOutputErrorEndsTheRun) {
    ViewDriver run(make_trace_file, RunIdentity{"suite", {"suite"}}, 100);
    drive_scripted_run(run);
    const std::optional<IoError> error = run.finish(600);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), IoErrorKind::BrokenPipe);
}

// A real run on three threads: every test it reports is one bar, the bars of a lane follow each
// other, and every failure is marked where its bar ends.
TEST(TraceFile, ARealRunHasEveryTestOnceAndNoLaneOverlaps) {
    TempDirectory dir;
    // Both report files come from the same run, which lets the JSON report serve as the reference
    // for the trace.
    const testing::ProgramRun run =
        testing::run_program(testing::fixture_launch({}, {{"TAVU_TEST_TRACE_FILE", dir.path("trace.json")},
                                                          {"TAVU_TEST_JSON_FILE", dir.path("report.jsonl")},
                                                          {"TAVU_TEST_THREADS", "3"},
                                                          {"TAVU_TEST_UNSTABLE", "1"}}));
    // The fixture contains failing tests, so 101 is the expected exit code here, and any other
    // means the run did not go as planned.
    ASSERT_EQ(run.exit_code(), 101) << run.err;

    std::map<std::string, std::string> reported;  // name -> event word of the JSON report
    std::ifstream lines(dir.path("report.jsonl"));
    for (std::string line; std::getline(lines, line);) {
        const Json event = Json::parse(line);
        // Skips the start events, so what is stored for a name is its final event word.
        if (event.at("type") == "test" && event.at("event") != "started") {
            reported[event.at("name")] = event.at("event");
        }
    }
    // Without this check, two empty reports would agree and the test would pass on nothing.
    ASSERT_FALSE(reported.empty());

    const Json trace = Json::parse(TempDirectory::contents(dir.path("trace.json")));
    std::map<std::string, std::string> bars;                                    // name -> outcome
    std::map<int, std::vector<std::pair<std::uint64_t, std::uint64_t>>> lanes;  // tid -> (start, end)
    std::vector<std::string> failures;
    std::vector<int> named_lanes;
    for (const Json& event : trace.at("traceEvents")) {
        if (event.at("ph") == "X") {
            // emplace refuses a name that is already there, which is how a second bar for the same
            // test is noticed.
            EXPECT_TRUE(bars.emplace(event.at("name"), event.at("args").at("outcome")).second)
                << "twice: " << event.dump();
            // The trace stores a start and a length, so a bar at 100 with length 50 becomes the
            // span from 100 to 150.
            const std::uint64_t start = event.at("ts");
            lanes[event.at("tid")].emplace_back(start, start + event.at("dur").get<std::uint64_t>());
        } else if (event.at("ph") == "i" && event.at("cat") == "failure") {
            failures.push_back(event.at("name"));
        } else if (event.at("ph") == "M" && event.at("name") == "thread_name") {
            named_lanes.push_back(event.at("tid"));
        }
    }
    std::map<std::string, std::string> expected_bars;
    for (const auto& [name, word] : reported) expected_bars[name] = word;
    EXPECT_EQ(bars, expected_bars);
    std::vector<std::string> failed;
    for (const auto& [name, word] : reported) {
        // The names come out of a map and are already in order, so only the list from the trace
        // needs sorting.
        if (word == "failed") failed.push_back(name);
    }
    std::sort(failures.begin(), failures.end());
    EXPECT_EQ(failures, failed);

    // Three threads may leave a lane unused, so fewer lanes are allowed but not more.
    EXPECT_LE(lanes.size(), 3u);
    std::vector<int> used;
    for (auto& [lane, spans] : lanes) {
        used.push_back(lane);
        // Once sorted by start, comparing neighbours is enough to find an overlap. A bar may begin
        // exactly where the one before it ends.
        std::sort(spans.begin(), spans.end());
        for (std::size_t i = 1; i < spans.size(); ++i) {
            EXPECT_GE(spans[i].first, spans[i - 1].second) << "lane " << lane << ", bar " << i;
        }
    }
    std::sort(named_lanes.begin(), named_lanes.end());
    // The keys of the map are unique and ascending, so equality means that each lane with bars is
    // named exactly once and no empty lane is named.
    EXPECT_EQ(named_lanes, used);
}

}  // namespace
}  // namespace tavu::test
