// The JSON event stream: whole outputs of runs and listings, each line read back by a JSON parser.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "report/json_report.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/report_driver.hpp"

namespace tavu::test {
namespace {

using namespace report_testing;
using Json = nlohmann::ordered_json;

// A name in `optional` must also stand in `keys`: parse_stream walks `keys` alone and looks each
// one up in `optional`, so a name given only there would have no effect.
struct Shape {
    std::vector<std::string> keys;      // every key of the shape, in order
    std::vector<std::string> optional;  // the ones that may be left out
};

// The members each kind of line may have, in the order they must appear.
Shape shape_of(const Json& line) {
    const std::string type = line.at("type");
    // A benchmark result has no "event", so the member is looked up with contains first; the empty
    // string then matches none of the event names below.
    const std::string event = line.contains("event") ? line.at("event").get<std::string>() : "";
    // This must come before the branches that look at the event, and it takes each line of type
    // "bench". A benchmark's start line therefore has to carry the type "test", or it would be
    // held to this shape.
    if (type == "bench") return {{"type", "name", "median", "deviation", "mib_per_second"}, {"mib_per_second"}};
    if (type == "suite" && event == "started")
        return {{"type", "event", "test_count", "shuffle_seed"}, {"shuffle_seed"}};
    if (type == "suite" && (event == "ok" || event == "failed")) {
        return {{"type", "event", "passed", "failed", "ignored", "measured", "filtered_out", "exec_time"},
                {"exec_time"}};
    }
    if (type == "suite" && event == "discovery") return {{"type", "event"}, {}};
    if (type == "suite" && event == "completed") {
        return {{"type", "event", "tests", "benchmarks", "total", "ignored"}, {}};
    }
    // Listing entries are told by their event alone. The check stands before the general "test"
    // case, which would otherwise take such a line and hold it to the shape of a result.
    if (event == "discovered") {
        return {{"type", "event", "name", "ignore", "ignore_message", "source_path", "start_line", "start_col",
                 "end_line", "end_col"},
                {}};
    }
    // Start and timeout lines put the event before the name, while results put the name first, so
    // the two need separate shapes.
    if (type == "test" && (event == "started" || event == "timeout")) return {{"type", "event", "name"}, {}};
    // Any other event of a test is taken as its result. A failed test with output, for example, is
    // expected to have exactly type, name, event and stdout, because the absent optional members
    // drop out of the comparison.
    if (type == "test") {
        return {{"type", "name", "event", "attempts", "exec_time", "stdout", "message", "reason"},
                {"attempts", "exec_time", "stdout", "message", "reason"}};
    }
    ADD_FAILURE() << "unknown line " << line.dump();
    // With no keys expected, the order check in parse_stream fails as well and prints the text of
    // the line.
    return {};
}

// Every line of `stream` parsed, after checking its layout and the order of its members.
std::vector<Json> parse_stream(const std::string& stream) {
    std::vector<Json> lines;
    std::size_t start = 0;
    // `start` is the index just past the last newline consumed, so the loop ends exactly when the
    // stream ends in a newline, and an empty stream gives no lines.
    while (start < stream.size()) {
        const std::size_t end = stream.find('\n', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated line: " << stream.substr(start);
            // Nothing would move `start` forward without a newline, so staying in the loop would
            // never end.
            break;
        }
        const std::string text = stream.substr(start, end - start);
        start = end + 1;
        // The spaces inside the braces are checked on the raw text because a JSON parser skips
        // them and the parsed value no longer shows them.
        EXPECT_TRUE(text.starts_with("{ ") && text.ends_with(" }")) << text;
        Json line;
        try {
            line = Json::parse(text);
        } catch (const Json::parse_error& error) {
            ADD_FAILURE() << error.what() << " in " << text;
            // A line that does not parse is left out of the returned vector, so later lines move
            // down one index. Tests assert the size before they index for this reason among
            // others.
            continue;
        }
        // The expected keys are the full list less the optional ones this line lacks. A missing
        // required key stays in `expected` and so shows up as a difference, as does a key the
        // shape does not know.
        const Shape shape = shape_of(line);
        std::vector<std::string> expected;
        for (const std::string& key : shape.keys) {
            const bool optional = std::find(shape.optional.begin(), shape.optional.end(), key) != shape.optional.end();
            if (!optional || line.contains(key)) expected.push_back(key);
        }
        std::vector<std::string> keys;
        // The order seen here is that of the text because Json is ordered_json; the plain
        // nlohmann::json sorts its keys and would make the order check meaningless.
        for (const auto& member : line.items()) keys.push_back(member.key());
        EXPECT_EQ(keys, expected) << text;
        // Both members are optional in the shape, so their excluding each other needs its own
        // check.
        EXPECT_FALSE(line.contains("message") && line.contains("reason")) << text;
        lines.push_back(std::move(line));
    }
    return lines;
}

// Compares with the golden file and returns the parsed lines.
std::vector<Json> expect_stream(const char* golden, const std::string& stream) {
    // The bytes are compared first, then the stream itself is parsed, so a golden file that holds
    // a malformed line cannot make the test pass.
    golden::expect_golden_raw(golden, stream);
    return parse_stream(stream);
}

// Settings not named here keep the defaults of DriverSetup. Captured output of passing tests stays
// hidden unless the caller asks for it.
DriverSetup json(bool show_output = false) {
    DriverSetup setup;
    setup.format = ReportFormat::Json;
    setup.show_output = show_output;
    return setup;
}

TEST(JsonReport, DefaultRunReportsTheHardwareTestIgnored) {
    ReportDriver run(json());
    run.run_start(1);
    run.test(hardware_test(), outcome::Ignored{});
    // The answer is true for a run without failures, and an ignored test is not one. The duration
    // is given as seconds and nanoseconds, here 1.23 ms.
    EXPECT_EQ(run.finish(RunExecTime{Duration{0, 1'230'000}}), true);
    const auto lines = expect_stream("json_default_run.jsonl", run.text());
    // One line opens the run, two belong to the test (start and result) and one closes the run,
    // which makes index 2 the result. ASSERT stops the test before a short vector is indexed.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].at("message"), HARDWARE_IGNORE_REASON);
}

TEST(JsonReport, IncludeIgnoredRunnerSucceeds) {
    ReportDriver run(json());
    run.run_start(1);
    run.test(hardware_test_run(), outcome::Passed{});
    EXPECT_EQ(run.finish(RunExecTime{Duration{12, 345'000'000}}), true);
    expect_stream("json_include_ignored_pass.jsonl", run.text());
}

TEST(JsonReport, IncludeIgnoredRunnerFailsWithItsPanicReportAsStdout) {
    ReportDriver run(json());
    run.run_start(1);
    // The setup leaves show_output off, so this also shows that a failing test's output is written
    // regardless of that setting.
    run.test(hardware_test_run(), outcome::Failed{}, {}, HARDWARE_PANIC_REPORT);
    EXPECT_EQ(run.finish(RunExecTime{Duration{3, 0}}), false);
    const auto lines = expect_stream("json_include_ignored_fail.jsonl", run.text());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].at("stdout"), HARDWARE_PANIC_REPORT);
}

TEST(JsonReport, PassingTestOutputOnlyWithShowOutput) {
    // Both passes replay the same events and differ only in the setting, so a difference between
    // the two golden files comes from it alone.
    for (const bool show_output : {false, true}) {
        ReportDriver run(json(show_output));
        run.run_start(2);
        run.test(named("prints"), outcome::Passed{}, {}, "hello\nworld\n");
        run.test(named("silent"), outcome::Passed{}, {}, "");
        EXPECT_EQ(run.finish(RunExecTime{Duration{0, 500'000}}), true);
        expect_stream(show_output ? "json_show_output.jsonl" : "json_output_hidden.jsonl", run.text());
    }
}

TEST(JsonReport, MixedRunWritesEveryResultShape) {
    // Covers a quote, a backslash, control characters and a two-byte UTF-8 letter. A hex escape in
    // C++ runs on through every hex digit that follows, so the character after one must not be 0
    // to 9 or a to f; here it is `[`, another backslash or the end.
    const std::string awkward_name = "say \"hi\" \\ tab\there esc\x1b[0m caf\xC3\xA9";
    // The byte 0xFF occurs nowhere in valid UTF-8, and JSON text has to be valid, so it cannot be
    // passed through as it is.
    const std::string invalid_output = "lone \xFF byte\n";
    const std::string mismatch =
        "panic did not contain expected string\n      panic message: \"xyz\"\n expected substring: \"abc\"";
    TestDescriptor ignored_quietly = named("tests::later");
    ignored_quietly.ignore = true;
    TestDescriptor ignored_loudly = named("tests::flaky");
    ignored_loudly.ignore = true;
    ignored_loudly.ignore_message = "see \"issue 7\"";

    ReportDriver run(json());
    run.filtered_out(2);
    // The count is of the twelve tests reported below; the two filtered out are not part of it.
    run.run_start(12, 1234567890123456789ULL);
    run.test(named(awkward_name), outcome::Passed{}, exec_time(2, 0));
    // The last argument makes this test report a timeout as well, which adds one line to the
    // stream.
    run.test(named("tests::slow"), outcome::Passed{}, exec_time(1, 500'000'000), "", true);
    run.test(named("tests::instant"), outcome::Passed{}, exec_time(0, 0));
    run.test(named("tests::tiny"), outcome::Passed{}, exec_time(0, 100));
    run.test(named("tests::garbled"), outcome::Failed{}, exec_time(0, 250'000'000), invalid_output);
    run.test(named("tests::wrong_panic"), outcome::FailedWithMessage{mismatch}, exec_time(0, 1'000'000), "checking\n");
    run.test(named("tests::too_slow"), outcome::TimeLimitExceeded{}, exec_time(1, 0), "still going\n");
    run.test(ignored_quietly, outcome::Ignored{});
    run.test(ignored_loudly, outcome::Ignored{});
    run.test(named("bad\xFFname"), outcome::Failed{});
    run.test(named("bench::copy"), outcome::Measured{BenchSummary{10000, 1234.5, 1000, 1500.25, 42}}, {},
             "bench output is never shown\n");
    run.test(named("bench::noop"), outcome::Measured{BenchSummary{20, 2, 2, 2, 0}});
    EXPECT_EQ(run.finish(RunExecTime{Duration{3, 750'000'000}}), false);

    const auto lines = expect_stream("json_mixed_run.jsonl", run.text());
    // One line for the start, two for each of the twelve tests, one timeout and one for the end: 1
    // + 24 + 1 + 1 = 27.
    ASSERT_EQ(lines.size(), 27u);
    // The seed is above 2^53, so a reader or writer going through a double would lose its last
    // digits.
    EXPECT_EQ(lines[0].at("shuffle_seed").get<std::uint64_t>(), 1234567890123456789ULL);
    EXPECT_EQ(lines[2].at("name"), awkward_name);
    // Finds the first line that is a result for the name, passing over its start and timeout
    // lines. The type is tested before the event because a "bench" line has no event and at()
    // would throw.
    const auto result_of = [&](const std::string& name) {
        for (const Json& line : lines) {
            if (line.at("type") != "suite" && line.contains("name") && line.at("name") == name &&
                (line.at("type") == "bench" || (line.at("event") != "started" && line.at("event") != "timeout"))) {
                return line;
            }
        }
        ADD_FAILURE() << "no result for " << name;
        // Calling at() on this null value throws, so a missing result cannot pass for a match.
        return Json{};
    };
    EXPECT_EQ(result_of("tests::slow").at("exec_time").get<double>(), 1.5);
    // A hundred nanoseconds is 0.0000001 s. The comparison is exact, so the number must be written
    // with enough digits to read back as the same double.
    EXPECT_EQ(result_of("tests::tiny").at("exec_time").get<double>(), (Duration{0, 100}.as_seconds()));
    EXPECT_EQ(result_of("tests::garbled").at("stdout"), utf8_lossy(invalid_output));
    EXPECT_EQ(result_of("tests::wrong_panic").at("message"), mismatch);
    // The bad byte comes back as U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(result_of("bad\xEF\xBF\xBDname").at("event"), "failed");
    // The deviation is the spread between the fourth and third values given above: 1500.25 - 1000
    // = 500.25.
    EXPECT_EQ(result_of("bench::copy").at("deviation").get<double>(), 500.25);
}

// Only a test that ran more than once has "attempts", whether it passed at last or not; a test cut
// short is a failure with the runner's message.
TEST(JsonReport, RetriedAndCutTests) {
    for (const bool show_output : {false, true}) {
        SCOPED_TRACE(show_output ? "show output" : "output hidden");
        ReportDriver run(json(show_output));
        EXPECT_EQ(retried_and_cut_run(run), false);
        const auto lines =
            expect_stream(show_output ? "json_retries_show_output.jsonl" : "json_retries.jsonl", run.text());
        std::vector<std::pair<std::string, std::uint64_t>> attempts;
        for (const Json& line : lines) {
            // Collecting every line with the member, in stream order, means a test that ran once
            // and still had "attempts" would add a pair and break the comparison.
            if (line.contains("attempts")) attempts.emplace_back(line.at("name"), line.at("attempts"));
        }
        EXPECT_EQ(attempts, (std::vector<std::pair<std::string, std::uint64_t>>{
                                {"retry::flaky_once", 2}, {"retry::flaky_twice", 3}, {"retry::never_passes", 3}}));
    }
}

TEST(JsonReport, ListingOfTheHardwareSuite) {
    const Listing listing = list_to_memory(in_format(ReportFormat::Json), table(passing(hardware_test())));
    ASSERT_TRUE(listing.status);
    const auto lines = expect_stream("json_list_hardware.jsonl", listing.text);
    ASSERT_EQ(lines.size(), 3u);
    // The position of the first newline plus one is the length of the line with its newline: 41
    // characters of text and the newline.
    EXPECT_EQ(listing.text.find('\n') + 1, 42u);  // the constant discovery line
}

TEST(JsonReport, ListingOfTestsAndBenchmarks) {
    TestDescriptor no_reason = named("tests::later");
    no_reason.ignore = true;
    TestDescriptor bench = named("bench::copy");
    bench.source_file = "benches/copy \"fast\".cpp";
    const Listing listing =
        list_to_memory(in_format(ReportFormat::Json),
                       table(passing(named("tests::quote\"tab\t")), passing(no_reason), fixture::bench(bench, idle),
                             TestCase{named("bench::as_test"), BenchFunctionAsTest{&idle}}));
    ASSERT_TRUE(listing.status);
    const auto lines = expect_stream("json_list_mixed.jsonl", listing.text);
    // The discovery line, four entries and the closing line. A benchmark run as a test counts as
    // an entry like the others.
    ASSERT_EQ(lines.size(), 6u);
    // Index 2 is the second entry, the test ignored without a reason. The member is still written,
    // as an empty string, since listing entries have no optional members.
    EXPECT_EQ(lines[2].at("ignore_message"), "");
}

// A sink that keeps every piece it is handed, to see how lines reach the output.
class RecordingSink final : public ConsoleSink {
public:
    // Only a reference is kept, so the vector must outlive the sink; it lets the test read the
    // pieces after the writer has taken ownership of the sink.
    explicit RecordingSink(std::vector<std::string>& pieces) : pieces_(pieces) {}

protected:
    IoStatus put(std::string_view bytes) override {
        // Each plain write becomes its own entry, so a line put out through several of them would
        // raise the count above the one entry per line the test expects. The prefix makes such a
        // write visible in a failure message.
        pieces_.push_back("write:" + std::string(bytes));
        return {};
    }
    IoStatus put_whole(std::string_view bytes) override {
        pieces_.emplace_back(bytes);
        return {};
    }
    // Pieces are recorded as soon as they arrive, so there is nothing to flush.
    IoStatus push() override { return {}; }
    // A line written in parts is still one piece to the destination.
    IoStatus put_whole_pieces(const std::function<void(const PieceWriter&)>& produce) override {
        std::string whole;
        produce([&](std::string_view bytes) { whole += bytes; });
        pieces_.push_back(std::move(whole));
        return {};
    }

private:
    std::vector<std::string>& pieces_;
};

TEST(JsonReport, WritesEachLineInOnePiece) {
    std::vector<std::string> pieces;
    auto writer = make_json_report(std::make_unique<RecordingSink>(pieces));
    ConsoleRunState state;
    // The writer is called directly, without ReportDriver, so the test has to supply the failure
    // count itself.
    state.failed = 1;
    ASSERT_TRUE(writer->on_run_start(1, std::nullopt));
    ASSERT_TRUE(writer->on_test_start(hardware_test_run()));
    ASSERT_TRUE(writer->on_result(
        TestCompletion{0, hardware_test_run(), outcome::Failed{}, std::nullopt, HARDWARE_PANIC_REPORT}, state));
    ASSERT_TRUE(writer->on_run_finish(state));
    // One piece for each of the four calls above.
    ASSERT_EQ(pieces.size(), 4u);
    for (const std::string& piece : pieces) {
        // Line breaks in the captured panic report have to arrive escaped; a raw one would raise
        // this count.
        EXPECT_EQ(std::count(piece.begin(), piece.end(), '\n'), 1) << piece;
        EXPECT_TRUE(piece.ends_with(" }\n")) << piece;
    }
}

TEST(JsonReport, EveryOperationAfterAnOutputErrorReturnsIt) {
    std::string bytes;
    // The sink takes ten bytes and then fails, which is in the middle of the first line.
    auto writer = make_json_report(std::make_unique<MemorySink>(bytes, 10));
    const IoStatus started = writer->on_run_start(1, std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), IoErrorKind::BrokenPipe);
    EXPECT_FALSE(writer->on_test_start(hardware_test()));
    EXPECT_FALSE(
        writer->on_result(TestCompletion{0, hardware_test(), outcome::Ignored{}, std::nullopt, ""}, ConsoleRunState{}));
    const RunFinish finished = writer->on_run_finish(ConsoleRunState{});
    ASSERT_FALSE(finished.has_value());
    EXPECT_EQ(finished.error().kind(), IoErrorKind::BrokenPipe);
    // Exactly the first ten bytes are there, so the later calls added nothing after the error.
    EXPECT_EQ(bytes, "{ \"type\": ");
}

}  // namespace
}  // namespace tavu::test
