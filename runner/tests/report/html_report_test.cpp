// The HTML report's page: the runner's own markup around the run's data, which no text of a test can
// break out of. What a browser makes of it is checked by the browser tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf8.hpp"
#include "report/html_page.hpp"
#include "report/html_report.hpp"
#include "runner/tests/support/golden.hpp"
#include "runner/tests/support/view_driver.hpp"

namespace tavu::test {
namespace {

using namespace view_testing;
using Json = nlohmann::json;

// The data between the page's own parts, which must be exactly around it.
std::string page_data(const std::string& page) {
    const std::string_view before = html_page_before_data(), after = html_page_after_data();
    EXPECT_EQ(page.substr(0, before.size()), before);
    EXPECT_GE(page.size(), before.size() + after.size());
    EXPECT_EQ(page.substr(page.size() - std::min(page.size(), after.size())), after);
    if (page.size() < before.size() + after.size()) return "";
    return page.substr(before.size(), page.size() - before.size() - after.size());
}

// The scripted run, and a run whose retried tests are listed with their attempts, whose tests cut
// short fail with the runner's note, and whose test the run ended before it finished did not finish.
TEST(HtmlReport, ThePageHoldsTheRunAsData) {
    for (const ScriptedView& script : SCRIPTED_VIEWS) {
        SCOPED_TRACE(script.name);
        ViewDriver run(make_html_report);
        script.drive(run);
        ASSERT_EQ(run.finish(script.run_micros), std::nullopt);
        const std::string data = page_data(run.text());
        EXPECT_TRUE(Json::accept(data)) << data;
        golden::expect_golden("html/" + std::string(script.name) + "_data.json", data);
    }
}

TEST(HtmlReport, NoTextOfATestCanLeaveTheDataElement) {
    const std::string texts[] = {
        "</script><script>window.pwned = 1</script>",
        "<!--<script>",
        "</SCRIPT >",
        "]]></script>",
        "\xff\xfe invalid \xc3",
        std::string("nul \0 start-of-heading \x01 escape \x1b[31m delete \x7f", 47),
        "\xe2\x80\xa8 line and paragraph separators \xe2\x80\xa9",
        "\"quotes\" and \\backslashes\\",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(golden::escape_control_bytes(text));
        ViewDriver run(make_html_report, RunIdentity{text, {text, text}});
        TestDescriptor failing = declared(text);
        TestDescriptor ignored = declared("ignored " + text);
        ignored.ignore_message = text;
        run.run_start(2);
        run.start(failing);
        run.result(failing, outcome::Failed{}, text, text);
        run.start(ignored);
        run.result(ignored, outcome::Ignored{});
        ASSERT_EQ(run.finish(10), std::nullopt);

        const std::string data = page_data(run.text());
        // Escaped JSON holds '<' only for itself; without it, nothing can end or bend the element.
        EXPECT_EQ(data.find('<'), std::string::npos);
        const Json parsed = Json::parse(data);
        const std::string shown = utf8_lossy(text);
        EXPECT_EQ(parsed.at("program"), shown);
        EXPECT_EQ(parsed.at("command_line"), Json::array({shown, shown}));
        EXPECT_EQ(parsed.at("tests").at(0).at(0), shown);
        EXPECT_EQ(parsed.at("failures").at(0).at("message"), shown);
        EXPECT_EQ(parsed.at("failures").at(0).at("output"), shown);
        EXPECT_EQ(parsed.at("ignored_tests").at(0).at("text"), shown);
    }
}

// A captured output as a test would leave it: in pieces of `piece` bytes.
CapturedOutput in_pieces(const std::string& bytes, std::size_t piece) {
    CapturedOutput output;
    for (std::size_t at = 0; at < bytes.size(); at += piece) output.append(std::string_view(bytes).substr(at, piece));
    return output;
}

// The failure's output as the page holds it: its start, what was left out, its end.
struct KeptOutput {
    std::string head;
    std::uint64_t omitted;
    std::string tail;
};

KeptOutput kept_of(const CapturedOutput& output) {
    ViewDriver run(make_html_report);
    run.run_start(1);
    const TestDescriptor test = declared("prints");
    run.start(test);
    run.result(test, outcome::Failed{}, output);
    EXPECT_EQ(run.finish(10), std::nullopt);
    const Json failure = Json::parse(page_data(run.text())).at("failures").at(0);
    return {failure.at("output"), failure.at("omitted"), failure.at("output_end")};
}

TEST(HtmlReport, ALongOutputKeepsItsStartAndEnd) {
    std::string lines;
    for (int i = 0; i < 4000; ++i) lines += "line " + std::to_string(i) + ": the quick brown fox jumps over it\n";
    std::string euros;  // one line of three-byte characters: no cut at a line end, nor in a character
    for (int i = 0; i < 40000; ++i) euros += "\xe2\x82\xac";
    struct Case {
        const char* what;
        std::string bytes;
        bool cut_at_lines;
    };
    const Case cases[] = {{"lines", lines, true}, {"one line of characters", euros, false}};
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{7}, c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.what) + " in pieces of " + std::to_string(piece));
            const KeptOutput kept = kept_of(in_pieces(c.bytes, piece));
            EXPECT_LE(kept.head.size(), HTML_OUTPUT_HEAD);
            EXPECT_GE(kept.head.size(), HTML_OUTPUT_HEAD / 2);
            EXPECT_LE(kept.tail.size(), HTML_OUTPUT_TAIL);
            EXPECT_GE(kept.tail.size(), HTML_OUTPUT_TAIL / 2);
            EXPECT_EQ(kept.head.size() + kept.omitted + kept.tail.size(), c.bytes.size());
            // Both ends are the output's own bytes: nothing replaced, no character split.
            EXPECT_EQ(c.bytes.substr(0, kept.head.size()), kept.head);
            EXPECT_EQ(c.bytes.substr(c.bytes.size() - kept.tail.size()), kept.tail);
            if (c.cut_at_lines) {
                EXPECT_EQ(kept.head.back(), '\n');
                EXPECT_EQ(c.bytes[c.bytes.size() - kept.tail.size() - 1], '\n');
            }
        }
    }

    // Up to both limits together, an output is kept whole.
    const std::string whole(HTML_OUTPUT_HEAD + HTML_OUTPUT_TAIL, 'x');
    const KeptOutput kept = kept_of(in_pieces(whole, 4096));
    EXPECT_EQ(kept.head, whole);
    EXPECT_EQ(kept.omitted, 0u);
    EXPECT_EQ(kept.tail, "");
}

TEST(HtmlReport, AnOutputErrorEndsTheRun) {
    ViewDriver run(make_html_report, RunIdentity{"suite", {"suite"}}, 100);
    drive_scripted_run(run);
    const std::optional<IoError> error = run.finish(600);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), IoErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace tavu::test
