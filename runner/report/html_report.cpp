/*
 * Collects a run in memory and writes one HTML page when the run finishes. During the run each
 * result adds a row to the tests, and a failure, an ignored test, a benchmark or a retried test
 * also adds an entry that points back to its row by position. At the finish the tests still
 * running get rows of their own, then everything goes out as JSON between the two fixed parts of
 * the page. The stored positions stay right only because rows are appended and never sorted or
 * removed.
 */
#include "report/html_report.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/overloaded.hpp"
#include "report/bench_summary.hpp"
#include "report/html_page.hpp"
#include "report/json_text.hpp"
#include "report/piecewise_text.hpp"
#include "report/report_writer_base.hpp"

namespace tavu::test {
namespace {

struct PageTest {
    std::string name;
    ViewOutcome outcome;  // its code is the page's
    TimelineSpan span;
};

struct PageFailure {
    std::size_t test;  // its position in the tests
    std::string message;
    std::string location;
    CapturedOutput output;  // shared with the run's state, never copied
};

// An ignored test's reason, or a benchmark's figures.
struct PageNote {
    std::size_t test;
    std::optional<std::string> text;
};

// A test that ran more than once (TAVU_TEST_RETRIES), passed or not.
struct PageRetried {
    std::size_t test;
    std::uint64_t attempts;
};

// Where a cut of `head` ends: at its last line end when that keeps at least half of it, else before
// its last UTF-8 sequence, which may go on past the cut.
std::size_t head_cut(std::string_view head) {
    // A line end counts only if it keeps half the text: in 16384 bytes, a last '\n' at index 16000
    // gives a cut of 16001, while one at index 100 would keep 101, fewer than 8192, so the cut
    // falls inside a line instead.
    const std::size_t line_end = head.rfind('\n');
    if (line_end != std::string_view::npos && line_end + 1 >= head.size() / 2) return line_end + 1;
    std::size_t start = head.size();
    // Steps back over at most three continuation bytes (10xxxxxx), since a UTF-8 sequence has no
    // more than that after its lead byte.
    while (start > 0 && head.size() - start < 3 && (static_cast<unsigned char>(head[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    // A lead byte here means the text ends in a multi-byte sequence, which is dropped whether
    // complete or not. For 'a', 0xE2, 0x82 the loop stops at start 2, head[1] is the lead byte and
    // the cut is 1. Text that ends in ASCII keeps its full size, and empty text gives 0.
    if (start > 0 && static_cast<unsigned char>(head[start - 1]) >= 0xC0) return start - 1;
    return head.size();
}

// Where a cut of `tail` starts: after its first line end when that keeps at least half of it, else
// past the continuation bytes of a sequence that started before the cut.
std::size_t tail_cut(std::string_view tail) {
    const std::size_t line_end = tail.find('\n');
    // In 49152 bytes, index 24575 is the last that counts: the cut is then 24576 and exactly half
    // remains.
    if (line_end != std::string_view::npos && line_end < tail.size() / 2) return line_end + 1;
    std::size_t start = 0;
    while (start < tail.size() && start < 3 && (static_cast<unsigned char>(tail[start]) & 0xC0) == 0x80) ++start;
    return start;
}

std::string first_bytes(const CapturedOutput& output, std::size_t count) {
    std::string bytes;
    for (const auto& piece : output.pieces()) {
        if (bytes.size() >= count) break;
        // The length is what is still missing, and append clamps it to the piece, so short pieces
        // go in whole and the last one is cut to fit. Output shorter than `count` comes back
        // complete.
        bytes.append(*piece, 0, count - bytes.size());
    }
    return bytes;
}

std::string last_bytes(const CapturedOutput& output, std::size_t count) {
    std::string bytes;
    const auto& pieces = output.pieces();
    // Walks back from the end to the first piece needed, so a long output is not joined as a
    // whole. For 48 bytes of pieces sized 30, 40 and 20 it holds 20, then 60, and stops at the
    // second piece; the 12 bytes too many at the front are trimmed below.
    std::size_t first = pieces.size();
    std::size_t held = 0;
    while (first > 0 && held < count) held += pieces[--first]->size();
    for (std::size_t i = first; i < pieces.size(); ++i) bytes += *pieces[i];
    // Without the min, the subtraction would wrap around when the output is shorter than `count`;
    // with it, the start is 0.
    return bytes.substr(bytes.size() - std::min(count, bytes.size()));
}

// The page, written piece by piece as it is made.
class Page : public PiecewiseText {
public:
    using PiecewiseText::PiecewiseText;

    // Neither escapes nor checks for a flush, so it takes only page markup and JSON punctuation.
    // Text from the run goes through string().
    void raw(std::string_view bytes) { text() += bytes; }
    void number(std::uint64_t value) { append_json_integer(text(), value); }
    // A JSON string of `bytes` that can stand inside a script element: escaped as the JSON reports
    // escape it (invalid UTF-8 replaced), then every '<' as \u003c, so that nothing in it can end the
    // element ("</script") or change how it is read ("<!--"). Escaped JSON has '<' only for itself.
    void string(std::string_view bytes) {
        scratch_.clear();
        append_json_text(scratch_, bytes);
        text() += '"';
        for (const char c : scratch_) {
            if (c == '<') {
                text() += "\\u003c";
            } else {
                text() += c;
            }
        }
        text() += '"';
        // Strings carry the bulk of the page, so the flush check sits here; what key, raw and
        // number append waits for the next string or the final flush.
        flush_when_full();
    }
    // The name is not escaped, so it must be a plain literal without quotes, backslashes or '<'.
    void key(std::string_view name) {
        text() += '"';
        text() += name;
        text() += "\":";
    }

private:
    std::string scratch_;
};

// The methods called during the run return an empty status because nothing has gone to the sink
// yet; write errors can show only in on_run_finish.
class HtmlReport final : public ReportWriterBase {
public:
    HtmlReport(std::unique_ptr<ConsoleSink> sink, RunIdentity run, ReportClock clock)
        : sink_(std::move(sink)), run_(std::move(run)), timeline_(std::move(clock)) {}

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        timeline_.run_started();
        seed_ = shuffle_seed;
        tests_.reserve(test_count);
        return {};
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        timeline_.test_started(descriptor);
        return {};
    }

    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        (void)timeline_.test_warned(descriptor);  // the span keeps the warning's time
        return {};
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState&) override {
        const TestDescriptor& descriptor = completion.descriptor;
        const TestOutcome& outcome = completion.outcome;
        const CapturedOutput& captured_output = completion.captured_output;
        const ResultDetails& details = completion.details;
        // Taken before the push_back, so it is the index of the new row, which the entries made
        // below store.
        const std::size_t test = tests_.size();
        tests_.push_back(
            PageTest{descriptor.name, view_outcome(outcome, details.ended_by), timeline_.test_finished(descriptor)});
        if (completion.attempts() > 1) retried_.push_back(PageRetried{test, completion.attempts()});
        const auto failure = [&](std::string message) {
            failures_.push_back(PageFailure{test, std::move(message), location(descriptor), captured_output});
        };
        // The visitor needs a handler for each alternative or it does not compile. A passed test
        // leaves nothing but its row, and its retry entry if it had one.
        std::visit(Overloaded{
                       [](const outcome::Passed&) {},
                       [&](const outcome::Failed&) { failure(details.panic_message.value_or("")); },
                       [&](const outcome::FailedWithMessage& failed) { failure("note: " + failed.message); },
                       [&](const outcome::Ignored&) {
                           ignored_.push_back(PageNote{test, descriptor.ignore_message});
                       },
                       [&](const outcome::Measured& measured) {
                           // Leading spaces are dropped, as the figures stand alone here and need
                           // no alignment.
                           const std::string figures = format_bench_summary(measured.summary);
                           benchmarks_.push_back(PageNote{test, figures.substr(figures.find_first_not_of(' '))});
                       },
                       [&](const outcome::TimeLimitExceeded&) { failure("time limit exceeded"); },
                   },
                   outcome);
        return {};
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        // A run that stopped early leaves tests that never reported; they end with it.
        for (auto& [name, span] : timeline_.still_running()) {
            // Appended after all the results, so the positions stored earlier still hold. These
            // rows have no entry in the other lists.
            tests_.push_back(PageTest{std::move(name), ViewOutcome::Unfinished, span});
        }
        Page page(*sink_);
        page.raw(html_page_before_data());
        write_data(page, state);
        page.raw(html_page_after_data());
        // The page's own buffer must empty into the sink before the sink is flushed, or the end of
        // the document would miss that flush and its status.
        page.flush();
        return run_finished(sink_->flush(), state);
    }

private:
    static std::string location(const TestDescriptor& descriptor) {
        if (descriptor.source_file.empty()) return "";
        // Gives file:line:column, such as a.cpp:12:5; a test without a source file gives an empty
        // string.
        return descriptor.source_file + ":" + std::to_string(descriptor.start_line) + ":" +
               std::to_string(descriptor.start_col);
    }

    void write_data(Page& page, const ConsoleRunState& state) {
        page.raw("{");
        page.key("program");
        page.string(run_.program_name);
        page.raw(",");
        page.key("command_line");
        page.raw("[");
        for (std::size_t i = 0; i < run_.command_line.size(); ++i) {
            if (i > 0) page.raw(",");
            page.string(run_.command_line[i]);
        }
        page.raw("],");
        page.key("ok");
        // Depends on the failed count alone: ignored or unfinished tests do not turn it false by
        // themselves.
        page.raw(state.failed == 0 ? "true" : "false");
        // The first element is written out as std::pair to give the whole list its type; the
        // braces after it convert to that.
        for (const auto& [name, count] : {std::pair{"passed", state.passed},
                                          {"failed", state.failed},
                                          {"ignored", state.ignored},
                                          {"measured", state.measured},
                                          {"filtered_out", state.filtered_out}}) {
            page.raw(",");
            page.key(name);
            page.number(count);
        }
        page.raw(",");
        page.key("time_us");
        // The run's measured duration if the state has one, else the timeline's reading at this
        // moment.
        page.number(whole_microseconds(state.run_time ? state.run_time->duration : timeline_.now()));
        page.raw(",");
        page.key("seed");
        // As text: a 64-bit seed does not fit a script's numbers.
        if (seed_) {
            page.string(std::to_string(*seed_));
        } else {
            page.raw("null");
        }
        page.raw(",");
        page.key("lanes");
        page.number(timeline_.lane_count());
        page.raw(",\n");
        // Writes its own comma after the closing bracket, unlike write_objects, so no separator
        // follows this call.
        write_tests(page);
        write_objects(page, "failures", failures_, [&](const PageFailure& failure) {
            page.key("test");
            page.number(failure.test);
            page.raw(",");
            page.key("message");
            page.string(failure.message);
            page.raw(",");
            page.key("location");
            page.string(failure.location);
            page.raw(",");
            write_output(page, failure.output);
        });
        page.raw(",\n");
        write_notes(page, "ignored_tests", ignored_);
        page.raw(",\n");
        write_notes(page, "benchmarks", benchmarks_);
        page.raw(",\n");
        write_objects(page, "retried", retried_, [&](const PageRetried& retried) {
            page.key("test");
            page.number(retried.test);
            page.raw(",");
            page.key("attempts");
            page.number(retried.attempts);
        });
        page.raw("}");
    }

    // Each test is an array without member names, which keeps a long list small: name, outcome
    // code, start, end and lane, with times in whole microseconds. The script reads them by place,
    // so a change of order here needs the same change there.
    void write_tests(Page& page) {
        page.key("tests");
        page.raw("[");
        for (std::size_t i = 0; i < tests_.size(); ++i) {
            const PageTest& test = tests_[i];
            page.raw(i == 0 ? "\n[" : ",\n[");
            page.string(test.name);
            page.raw(",");
            page.number(static_cast<std::uint64_t>(test.outcome));
            page.raw(",");
            page.number(whole_microseconds(test.span.start));
            page.raw(",");
            page.number(whole_microseconds(test.span.end));
            page.raw(",");
            page.number(test.span.lane);
            // The sixth element exists only for a test that got a timeout warning, so a row has
            // five or six.
            if (test.span.warned) {
                page.raw(",");
                page.number(whole_microseconds(*test.span.warned));
            }
            page.raw("]");
        }
        page.raw("],\n");
    }

    // '"{name}":[' and one object per item, a line each, its members written by `members`; then "]".
    template <class Item, class Members>
    static void write_objects(Page& page, std::string_view name, const std::vector<Item>& items, Members members) {
        page.key(name);
        page.raw("[");
        for (std::size_t i = 0; i < items.size(); ++i) {
            page.raw(i == 0 ? "\n{" : ",\n{");
            members(items[i]);
            page.raw("}");
        }
        page.raw("]");
    }

    // "output", then the bytes left out of a long one ("omitted") and its end ("output_end").
    static void write_output(Page& page, const CapturedOutput& output) {
        page.key("output");
        // The limit is 16384 + 49152 = 65536 bytes, and an output of exactly that size is still
        // written whole. Above it, head and tail cannot overlap.
        if (output.size() <= HTML_OUTPUT_HEAD + HTML_OUTPUT_TAIL) {
            std::string text = output.to_string();
            page.string(text);
            page.raw(",\"omitted\":0,\"output_end\":\"\"");
            return;
        }
        std::string head = first_bytes(output, HTML_OUTPUT_HEAD);
        head.resize(head_cut(head));
        std::string tail = last_bytes(output, HTML_OUTPUT_TAIL);
        tail.erase(0, tail_cut(tail));
        page.string(head);
        page.raw(",");
        page.key("omitted");
        // Counted after both cuts and in raw bytes, before escaping. For 70000 bytes with a head
        // cut to 16300 and a tail cut to 49100, it is 4600.
        page.number(output.size() - head.size() - tail.size());
        page.raw(",");
        page.key("output_end");
        page.string(tail);
    }

    static void write_notes(Page& page, std::string_view name, const std::vector<PageNote>& notes) {
        write_objects(page, name, notes, [&](const PageNote& note) {
            page.key("test");
            page.number(note.test);
            page.raw(",");
            page.key("text");
            if (note.text) {
                page.string(*note.text);
            } else {
                // Keeps a note without text, such as an ignored test with no reason, distinct from
                // one whose text is empty.
                page.raw("null");
            }
        });
    }

    std::unique_ptr<ConsoleSink> sink_;
    RunIdentity run_;
    RunTimeline timeline_;
    std::optional<std::uint64_t> seed_;
    // In the order the results came in, then the unfinished ones; the `test` members of the four
    // lists below index into it.
    std::vector<PageTest> tests_;
    std::vector<PageFailure> failures_;
    std::vector<PageNote> ignored_;
    std::vector<PageNote> benchmarks_;
    std::vector<PageRetried> retried_;
};

}  // namespace

std::unique_ptr<ReportWriter> make_html_report(std::unique_ptr<ConsoleSink> sink, const RunIdentity& run,
                                               ReportClock clock) {
    // `run` is copied into the report, so the caller's object need not outlive this call.
    return std::make_unique<HtmlReport>(std::move(sink), run, std::move(clock));
}

}  // namespace tavu::test
