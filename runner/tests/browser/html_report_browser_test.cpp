// HTML reports of real runs, loaded in headless Chromium: what the page shows, checked through its DOM
// against the JSON report the same run wrote, and that the page had no problem at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console/console_events.hpp"
#include "output/console_sink.hpp"
#include "report/html_report.hpp"
#include "runner/tests/browser/browser_page.hpp"
#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/temp_directory.hpp"
#include "runner/tests/support/view_driver.hpp"

namespace tavu::test::testing {
namespace {

using Json = nlohmann::json;

// One run of the HTML suite with its page and, from the same events, its JSON report.
struct ReportedRun {
    TempDirectory dir;
    ProgramRun run;
    std::string page;
    std::vector<Json> json;  // the lines of the JSON report

    ReportedRun(std::vector<std::string> args, std::string threads) {
        page = dir.path("report.html");
        ProgramLaunch launch = fixture_launch(std::move(args), {{"TAVU_TEST_HTML_FILE", page},
                                                                {"TAVU_TEST_JSON_FILE", dir.path("report.jsonl")},
                                                                {"TAVU_TEST_THREADS", std::move(threads)}});
        launch.program_name = "html_suite";
        run = run_program(launch);
        std::ifstream lines(dir.path("report.jsonl"));
        for (std::string line; std::getline(lines, line);) json.push_back(Json::parse(line));
    }

    // The JSON report's result lines of tests (benchmarks have lines of their own).
    std::vector<Json> results() const {
        std::vector<Json> found;
        for (const Json& line : json) {
            if (line.at("type") == "test" && line.at("event") != "started") found.push_back(line);
        }
        return found;
    }
    const Json& summary() const { return json.back(); }
};

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// What every page must be: drawn to the end, with no problem on the way, nothing run or loaded but
// its own script.
void expect_clean_page(BrowserPage& page) {
    EXPECT_EQ(page.evaluate("document.body.dataset.ready"), "true");
    EXPECT_EQ(page.evaluate("document.scripts.length"), 2);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('img, iframe, object, embed, link, main b').length"), 0);
    EXPECT_EQ(page.evaluate("typeof window.pwned"), "undefined");
    EXPECT_EQ(page.problems(), std::vector<std::string>{});
}

// The counts the header shows, by their class.
Json shown_counts(BrowserPage& page) {
    return page.evaluate(
        "Object.fromEntries([...document.querySelectorAll('#counts li[class]')].map("
        "(li) => [li.className, Number(li.querySelector('b').textContent)]))");
}

void expect_counts_of(BrowserPage& page, const ReportedRun& reported) {
    const Json& summary = reported.summary();
    EXPECT_EQ(shown_counts(page), (Json{{"passed", summary.at("passed")},
                                        {"failed", summary.at("failed")},
                                        {"ignored", summary.at("ignored")},
                                        {"measured", summary.at("measured")},
                                        {"filtered_out", summary.at("filtered_out")}}));
}

// The test names of the rows of a list, and the second cell's text.
Json rows_of(BrowserPage& page, const std::string& list) {
    return page.evaluate("[...document.querySelectorAll('#" + list +
                         " tbody tr')].map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])");
}

// Hovers the middle of the selected test's bar; gives what the tooltip says, lines apart.
std::string hover_selection(BrowserPage& page) {
    const Json box = page.evaluate(
        "(() => { const c = document.getElementById('canvas'); c.scrollIntoView({block: 'center'});"
        " const r = c.getBoundingClientRect(); const [x, y, w, h] = c.dataset.selection.split(' ').map(Number);"
        " return [r.left + x + w / 2, r.top + y + h / 2]; })()");
    page.move_mouse(box.at(0).get<double>(), box.at(1).get<double>());
    return page.evaluate(
        "(() => { const t = document.getElementById('tooltip');"
        " return t.hidden ? '' : [...t.children].map((c) => c.textContent).join('\\n'); })()");
}

TEST(HtmlReportInABrowser, ACleanRunShowsItsSummaryListsAndTimeline) {
    ReportedRun reported({"clean", "--bench", "--test"}, "4");
    ASSERT_EQ(reported.run.exit_code(), 0) << reported.run.err;
    BrowserPage page(reported.page);
    expect_clean_page(page);

    EXPECT_EQ(page.evaluate("document.title"), "html_suite \u2013 test report");
    EXPECT_EQ(page.evaluate("document.getElementById('verdict').textContent"), "ok");
    EXPECT_EQ(page.evaluate("document.getElementById('command').textContent"), "html_suite clean --bench --test");
    expect_counts_of(page, reported);
    EXPECT_EQ(reported.summary().at("failed"), 0);
    EXPECT_EQ(page.evaluate("document.getElementById('failures').textContent"), "No test failed.");

    // In the order they finished, which the threads decide.
    std::vector<std::pair<std::string, std::string>> ignored = rows_of(page, "ignored");
    std::sort(ignored.begin(), ignored.end());
    EXPECT_EQ(ignored, (std::vector<std::pair<std::string, std::string>>{
                           {"clean::hardware::flashes_the_firmware", "takes an hour: run by hand before a release"},
                           {"clean::hardware::needs_a_card", "needs a K7Q5 card"}}));

    const Json benchmarks = rows_of(page, "benchmarks");
    ASSERT_EQ(benchmarks.size(), 2u);
    std::vector<std::string> bench_names;
    for (const Json& row : benchmarks) {
        bench_names.push_back(row.at(0));
        const std::regex figures(R"([0-9,]+\.[0-9]{2} ns/iter \(\+/- [0-9,]+\.[0-9]{2}\)( = [0-9,]+ MB/s)?)");
        EXPECT_TRUE(std::regex_match(row.at(1).get<std::string>(), figures)) << row.dump();
    }
    EXPECT_EQ(sorted(bench_names),
              (std::vector<std::string>{"clean::codec::encodes_a_frame", "clean::codec::hashes_a_block"}));

    // Every test once in the list of all tests, as the JSON report has them.
    std::vector<std::string> reported_names;
    for (const Json& line : reported.results()) reported_names.push_back(line.at("name"));
    for (const Json& line : reported.json) {
        if (line.at("type") == "bench") reported_names.push_back(line.at("name"));
    }
    std::vector<std::string> listed;
    for (const Json& row : rows_of(page, "tests")) listed.push_back(row.at(0));
    EXPECT_EQ(listed, sorted(reported_names));

    // The slowest tests, longest first, as long as the timeline has them.
    const Json slowest = page.evaluate(
        "(() => { const data = JSON.parse(document.getElementById('run-data').textContent);"
        " const longest = data.tests.reduce((a, t) => (t[3] - t[2] > a[3] - a[2] ? t : a));"
        " return [longest[0], document.querySelectorAll('#slowest tbody tr').length,"
        "         document.querySelector('#slowest .test-link').textContent]; })()");
    EXPECT_EQ(slowest.at(1), 15);
    EXPECT_EQ(slowest.at(2), slowest.at(0));

    // A test picked in a list is shown on the timeline, where hovering it names it.
    page.evaluate("document.querySelector('#slowest .test-link').click()");
    EXPECT_EQ(page.evaluate("document.querySelector('#selected .mono').textContent"), slowest.at(0));
    const std::string tooltip = hover_selection(page);
    EXPECT_EQ(tooltip.substr(0, tooltip.find('\n')), slowest.at(0).get<std::string>());
    // Which test is slowest is the machine's doing: a benchmark was measured, a test passed.
    const bool slowest_is_benchmark =
        std::find(bench_names.begin(), bench_names.end(), slowest.at(0).get<std::string>()) != bench_names.end();
    EXPECT_NE(tooltip.find(slowest_is_benchmark ? "measured \u00b7 " : "passed \u00b7 "), std::string::npos) << tooltip;

    // The filter box narrows every list.
    page.evaluate(
        "(() => { const f = document.getElementById('filter'); f.value = 'STORAGE';"
        " f.dispatchEvent(new Event('input')); })()");
    EXPECT_EQ(page.evaluate("document.getElementById('filter-count').textContent"), "6 of 24 tests match");
    for (const Json& row : rows_of(page, "tests")) {
        EXPECT_EQ(row.at(0).get<std::string>().rfind("clean::storage::", 0), 0u) << row.dump();
    }
    EXPECT_EQ(rows_of(page, "tests").size(), 6u);
    EXPECT_EQ(page.evaluate("document.getElementById('ignored').textContent"), "No ignored test matches the filter.");
    expect_clean_page(page);
}

TEST(HtmlReportInABrowser, FailuresShowTheirMessagesAndOutputsAsText) {
    ReportedRun reported({"failing", "hostile"}, "2");
    ASSERT_EQ(reported.run.exit_code(), 101) << reported.run.err;
    BrowserPage page(reported.page);
    expect_clean_page(page);
    EXPECT_EQ(page.evaluate("document.title"), "html_suite \u2013 test report");
    EXPECT_EQ(page.evaluate("document.getElementById('verdict').textContent"), "FAILED");
    expect_counts_of(page, reported);

    // Each failure as the page shows it: name, message, output (its two ends and what was left out).
    const Json shown = page.evaluate(
        "Object.fromEntries([...document.querySelectorAll('.failure')].map((f) => {"
        " const pre = f.querySelector('pre.output'); const cut = pre && pre.querySelector('.omitted');"
        " const parts = pre ? [...pre.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data) : [];"
        " return [f.querySelector('.test-link').textContent, {"
        "  message: f.querySelector('pre.message') ? f.querySelector('pre.message').textContent : '',"
        "  output: parts[0] || '', end: parts[1] || '', cut: cut ? cut.textContent : ''}]; }))");
    std::size_t failures = 0;
    for (const Json& line : reported.results()) {
        if (line.at("event") != "failed") continue;
        ++failures;
        const std::string name = line.at("name");
        SCOPED_TRACE(name);
        ASSERT_TRUE(shown.contains(name)) << shown.dump();
        const Json& failure = shown.at(name);
        const std::string output = line.value("stdout", "");
        if (failure.at("cut") == "") {
            EXPECT_EQ(failure.at("output"), output);
        } else {
            // The page keeps the output's two ends, cut at line ends, and says how much it left out.
            const std::string head = failure.at("output"), tail = failure.at("end");
            EXPECT_EQ(output.substr(0, head.size()), head);
            EXPECT_EQ(output.substr(output.size() - tail.size()), tail);
            EXPECT_EQ(head.back(), '\n');
            EXPECT_EQ(failure.at("cut"), "[" + std::to_string(output.size() - head.size() - tail.size()) +
                                             " bytes of output not shown: the page keeps the start and the end]");
        }
    }
    EXPECT_EQ(shown.size(), failures);
    EXPECT_EQ(shown.at("failing::prints_a_long_log").at("cut").get<std::string>().empty(), false);

    // Hostile text stays text, with invalid UTF-8 replaced as the JSON report replaces it.
    const std::string hostile = "hostile::</script><script>window.pwned = 'name'</script>";
    EXPECT_EQ(shown.at(hostile).at("message"), "</script><!--<script>window.pwned = 'message'</script>");
    EXPECT_NE(shown.at(hostile).at("output").get<std::string>().find(
                  "bytes: \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end\ncontrol: \x01\x1b[31mred\x1b[0m\x7f\n"
                  "separator: \xe2\x80\xa8 after\n"),
              std::string::npos);
    EXPECT_TRUE(shown.contains("hostile::bad\xef\xbf\xbd\xef\xbf\xbdname")) << shown.dump();
    EXPECT_EQ(rows_of(page, "ignored"),
              Json::array({Json::array(
                  {"hostile::ignored_with_markup", "<b>bold</b></script><script>window.pwned = 'reason'</script>"})}));

    // Selected from its failure, the hostile test is named by the timeline's tooltip as it is named.
    page.evaluate("document.querySelector('.failure .test-link').click()");
    const std::string selected = page.evaluate("document.querySelector('#selected .mono').textContent");
    const std::string tooltip = hover_selection(page);
    EXPECT_EQ(tooltip.substr(0, tooltip.find('\n')), selected);

    page.evaluate(
        "(() => { const f = document.getElementById('filter'); f.value = 'hostile';"
        " f.dispatchEvent(new Event('input')); })()");
    EXPECT_EQ(
        page.evaluate("[...document.querySelectorAll('.failure .test-link')].map((a) => a.textContent).sort()"),
        (Json{"hostile::</script><script>window.pwned = 'name'</script>", "hostile::bad\xef\xbf\xbd\xef\xbf\xbdname"}));
    expect_clean_page(page);
}

TEST(HtmlReportInABrowser, TenThousandTestsMakeASmallPageThatMergesWhatIsTooSmallToDraw) {
    ReportedRun reported({"many"}, "4");
    ASSERT_EQ(reported.run.exit_code(), 101) << reported.run.err;
    // A few MB at most: names and times only, outputs of failures alone.
    const auto bytes = std::filesystem::file_size(reported.page);
    EXPECT_LT(bytes, 3u * 1024 * 1024);
    RecordProperty("page_bytes", std::to_string(bytes));

    BrowserPage page(reported.page);
    expect_clean_page(page);
    expect_counts_of(page, reported);
    EXPECT_EQ(reported.summary().at("passed"), 9'996);
    EXPECT_EQ(page.evaluate("document.getElementById('filter-count').textContent"), "10000 tests");
    EXPECT_EQ(page.evaluate("document.querySelectorAll('.failure').length"), 4);
    EXPECT_EQ(page.evaluate("document.querySelectorAll('#tests tbody tr').length"), 200);
    EXPECT_EQ(page.evaluate("document.querySelector('#tests .more').textContent"),
              "9800 more not shown; narrow the filter to see them.");
    const int marks = page.evaluate("Number(document.getElementById('canvas').dataset.marks)");
    EXPECT_GT(marks, 0);
    EXPECT_LT(marks, 10'000);
    RecordProperty("render_ms", page.evaluate("document.body.dataset.renderMs").get<std::string>());

    // Zoomed in on one test, it is drawn by itself and named on hover.
    page.evaluate("[...document.querySelectorAll('#tests .test-link')].at(-1).click()");
    const std::string selected = page.evaluate("document.querySelector('#selected .mono').textContent");
    EXPECT_EQ(selected, "many::group_00::case_00199");  // the 200th name in byte order
    const std::string tooltip = hover_selection(page);
    EXPECT_EQ(tooltip.substr(0, tooltip.find('\n')), selected);
    expect_clean_page(page);
}

TEST(HtmlReportInABrowser, ARunOfNoTestSaysSo) {
    ReportedRun reported({"no_such_test"}, "2");
    ASSERT_EQ(reported.run.exit_code(), 0) << reported.run.err;
    BrowserPage page(reported.page);
    expect_clean_page(page);
    expect_counts_of(page, reported);
    EXPECT_EQ(page.evaluate("['failures', 'slowest', 'tests'].map((id) => document.getElementById(id).textContent)"),
              (Json{"No test failed.", "No test ran.", "No test ran."}));
    EXPECT_EQ(page.evaluate("document.getElementById('canvas').dataset.marks"), "0");
}

// Long-running warnings and tests that never finished come only from long or stopped runs, so the
// writer is driven here with a clock moved by hand, and its page loaded like the others.
TEST(HtmlReportInABrowser, WarningsAndUnfinishedTestsAreMarked) {
    TempDirectory dir;
    std::chrono::steady_clock::time_point now{};
    std::string text;
    auto writer = make_html_report(std::make_unique<MemorySink>(text), RunIdentity{"slow_suite", {"slow_suite"}},
                                   [&now] { return now; });
    ConsoleRunState state;
    ConsoleEvents events(*writer, state, nullptr);
    const auto test = [](std::string name) {
        TestDescriptor d;
        d.name = std::move(name);
        return d;
    };
    ASSERT_TRUE(events(event::RunStart{3, std::nullopt}));
    ASSERT_TRUE(events(event::TestStart{test("waits_for_the_card")}));
    ASSERT_TRUE(events(event::TestStart{test("stops_the_run")}));
    ASSERT_TRUE(events(event::TestStart{test("left_running")}));
    now += std::chrono::seconds(60);
    ASSERT_TRUE(events(event::Timeout{test("waits_for_the_card")}));
    now += std::chrono::seconds(5);
    ASSERT_TRUE(events(event::Result{TestCompletion{0, test("stops_the_run"), outcome::Failed{}, {}, "boom\n"}}));
    now += std::chrono::seconds(1);
    state.run_time = RunExecTime{Duration::from_millis(66'000)};
    ASSERT_TRUE(writer->on_run_finish(state));
    const std::string path = dir.path("slow.html");
    std::ofstream(path, std::ios::binary) << text;

    BrowserPage page(path);
    expect_clean_page(page);
    EXPECT_EQ(page.evaluate("[...document.querySelectorAll('#tests tbody tr')].map((tr) => tr.cells[1].textContent)"),
              (Json{"did not finish", "failed", "did not finish long-running"}));
    page.evaluate("document.querySelector('#tests .test-link').click()");
    EXPECT_EQ(page.evaluate("document.querySelector('#selected .where').textContent"),
              "did not finish \u00b7 66.00 s \u00b7 started at 0 \u00b5s \u00b7 lane 3");
    page.evaluate("document.querySelectorAll('#tests .test-link')[2].click()");
    EXPECT_EQ(page.evaluate("document.querySelector('#selected .where').textContent"),
              "did not finish \u00b7 66.00 s \u00b7 started at 0 \u00b5s \u00b7 lane 1 \u00b7 long-running warning at "
              "60.00 s");
    expect_clean_page(page);
}

// Retried tests and tests cut short come from supervised, timed or stopped runs: the page is the one
// of the writer's own test.
TEST(HtmlReportInABrowser, RetriedAndCutTestsAreMarked) {
    view_testing::ViewDriver run(make_html_report);
    view_testing::drive_retried_run(run);
    ASSERT_EQ(run.finish(300), std::nullopt);
    TempDirectory dir;
    const std::string path = dir.path("retried.html");
    std::ofstream(path, std::ios::binary) << run.text();

    BrowserPage page(path);
    expect_clean_page(page);
    // Rows and failures as arrays: nlohmann-json would read a list of name-text pairs as an object.
    const auto row = [](std::string name, std::string shown) { return Json::array({name, shown}); };
    EXPECT_EQ(rows_of(page, "tests"),
              Json::array({row("crashes", "failed"), row("flaky", "passed flaky, attempt 2"),
                           row("never_passes", "failed 3 attempts"), row("stopped", "did not finish"),
                           row("times_out", "time limit exceeded")}));
    EXPECT_EQ(rows_of(page, "slowest"),
              Json::array({row("crashes", "failed"), row("stopped", "did not finish"),
                           row("flaky", "passed flaky, attempt 2"), row("never_passes", "failed 3 attempts"),
                           row("times_out", "time limit exceeded")}));
    EXPECT_EQ(page.evaluate("[...document.querySelectorAll('#counts li:not([class])')].map((li) => li.textContent)"),
              Json::array({"1 flaky", "finished in 0.00s", "2 lanes"}));
    const auto failure = [](std::string name, Json badges, std::string message) {
        return Json::array({name, badges, message});
    };
    EXPECT_EQ(
        page.evaluate("[...document.querySelectorAll('.failure')].map((f) => [f.querySelector('.test-link')"
                      ".textContent, [...f.querySelectorAll('h3 .badge')].map((b) => b.textContent),"
                      " f.querySelector('pre.message').textContent])"),
        Json::array(
            {failure("crashes", Json::array({"failed"}), "note: " + std::string(fixture::SEGFAULT)),
             failure("never_passes", Json::array({"failed", "3 attempts"}), "still broken"),
             failure("times_out", Json::array({"time limit exceeded"}), "note: " + std::string(fixture::TIMED_OUT)),
             failure("stopped", Json::array({"did not finish"}), "note: " + std::string(fixture::STOPPED))}));
    page.evaluate("document.querySelectorAll('#tests .test-link')[1].click()");
    EXPECT_EQ(page.evaluate("document.querySelector('#selected .where').textContent"),
              "passed \u00b7 flaky, attempt 2 \u00b7 100 \u00b5s \u00b7 started at 0 \u00b5s \u00b7 lane 1");
    expect_clean_page(page);
}

}  // namespace
}  // namespace tavu::test::testing
