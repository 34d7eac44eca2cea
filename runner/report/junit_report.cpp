#include "report/junit_report.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/numbers.hpp"
#include "base/overloaded.hpp"
#include "base/shortest_decimal.hpp"
#include "report/junit_case_names.hpp"
#include "report/piecewise_text.hpp"
#include "report/report_writer_base.hpp"
#include "report/xml_text.hpp"

namespace tavu::test {
namespace {

constexpr std::string_view DECLARATION = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr std::string_view DOCUMENT_END = "<system-out/><system-err/></testsuite></testsuites>\n";

// What a test case's element is made of, borrowed from a result or from a case kept until the end.
struct CaseView {
    const TestDescriptor& descriptor;
    const TestOutcome& outcome;
    Duration duration;
    const CapturedOutput& output;  // empty when the entry will not show it
    const ResultDetails& details;
    const std::vector<FailedAttempt>& earlier_attempts;  // each output empty when its element will not show it
};

// A finished test whose element shows captured output, held until the totals are known so that
// the output is streamed into the document, never copied into it.
struct KeptCase {
    TestDescriptor descriptor;
    TestOutcome outcome;
    Duration duration;
    CapturedOutput output;  // empty when the entry will not show it; shared with the run's state
    ResultDetails details;
    std::vector<FailedAttempt> earlier_attempts;  // each output empty when its element will not show it
    std::size_t text_at = 0;                      // where its element stands in the text of the other cases

    CaseView view() const { return CaseView{descriptor, outcome, duration, output, details, earlier_attempts}; }
};

// Whether the entry of `outcome` shows the captured output.
bool shows_output(const TestOutcome& outcome, bool show_output) {
    return std::visit(Overloaded{
                          [&](const outcome::Passed&) { return show_output; },
                          [](const outcome::Failed&) { return true; },
                          [](const outcome::FailedWithMessage&) { return true; },
                          [](const outcome::Ignored&) { return false; },
                          [](const outcome::Measured&) { return false; },
                          [](const outcome::TimeLimitExceeded&) { return false; },
                      },
                      outcome);
}

void append_count(std::string& out, std::uint64_t value) { out.append(DecimalText(value).view()); }

// Where test cases' text goes: into the document as it is sent on piece by piece, or into a string
// (for cases without output) when there is no document.
class CaseText {
public:
    explicit CaseText(PiecewiseText& document) : text_(document.text()), document_(&document) {}
    explicit CaseText(std::string& text) : text_(text) {}

    std::string& text() { return text_; }
    // "<system-out>" with `output` inside, when it is not empty; sent on as it grows with a document.
    void output(const CapturedOutput& output) {
        if (output.empty()) return;
        text_ += "<system-out>";
        write_cdata(output, [this](std::string_view piece) {
            text_ += piece;
            if (document_ != nullptr) document_->flush_when_full();
        });
        text_ += "</system-out>";
    }

private:
    std::string& text_;
    PiecewiseText* document_ = nullptr;
};

// '<testcase classname="{class}" name="{name}" time="{time}"' without the end of the tag.
void append_case_start(std::string& out, std::string_view class_prefix, const CaseView& pending, double time) {
    const auto [class_name, test_name] = junit_case_names(pending.descriptor);
    out += "<testcase classname=\"";
    out += class_prefix;
    append_xml_attribute(out, class_name);
    out += "\" name=\"";
    append_xml_attribute(out, test_name);
    out += "\" time=\"";
    append_shortest_decimal(out, time);
    out += '"';
}

// An element inside a test case that says why it did not simply pass: a failure, an error, a skip,
// or a failed attempt before the last.
struct Mark {
    std::string_view element;
    std::optional<std::string> message;
    std::string_view type;  // no attribute when empty
};

// Where a failed attempt stands: the case's own result, or an attempt before a last one that passed
// (flaky) or failed too (rerun).
enum class AttemptRole { Last, BeforePass, BeforeFailure };

// A test the run stopped is, in a document with CI details, an error of the run rather than a
// failure of the test.
bool run_error(const ResultDetails& details, bool ci_details) {
    return ci_details && details.ended_by == EndedBy::RunEnd;
}

std::string_view attempt_element(AttemptRole role, bool error) {
    switch (role) {
        case AttemptRole::Last: return error ? "error" : "failure";
        case AttemptRole::BeforePass: return error ? "flakyError" : "flakyFailure";
        case AttemptRole::BeforeFailure: return error ? "rerunError" : "rerunFailure";
    }
    return "failure";
}

// How the attempt ended, in the words of the CI servers' readers.
std::string_view failure_type(const TestOutcome& outcome, EndedBy ended_by) {
    switch (ended_by) {
        case EndedBy::Body: return std::holds_alternative<outcome::TimeLimitExceeded>(outcome) ? "timeout" : "assert";
        case EndedBy::TimeLimit: return "timeout";
        case EndedBy::Crash: return "crash";
        case EndedBy::RunEnd: return "stopped";
    }
    return "assert";
}

// A failed attempt's message: its outcome's message; with CI details, else its panic message, and
// the text of an exceeded time limit. The console's document names no panic: its output shows it.
std::optional<std::string> failure_message(const TestOutcome& outcome, const ResultDetails& details, bool ci_details) {
    using Message = std::optional<std::string>;
    return std::visit(Overloaded{
                          [](const outcome::Passed&) -> Message { return std::nullopt; },
                          [&](const outcome::Failed&) -> Message {
                              // A worker that panicked after its test passed left no message.
                              return ci_details ? details.panic_message : std::nullopt;
                          },
                          [](const outcome::FailedWithMessage& failed) -> Message { return failed.message; },
                          [](const outcome::Ignored&) -> Message { return std::nullopt; },
                          [](const outcome::Measured&) -> Message { return std::nullopt; },
                          [&](const outcome::TimeLimitExceeded&) -> Message {
                              return ci_details ? Message("time limit exceeded") : std::nullopt;
                          },
                      },
                      outcome);
}

Mark failure_mark(AttemptRole role, const TestOutcome& outcome, const ResultDetails& details, bool ci_details) {
    return Mark{attempt_element(role, run_error(details, ci_details)), failure_message(outcome, details, ci_details),
                failure_type(outcome, details.ended_by)};
}

// The case's own mark: a failure (or error) of a failed test and, with CI details, the skip of an
// ignored one.
std::optional<Mark> case_mark(const CaseView& pending, bool ci_details) {
    const auto failure = [&]() -> std::optional<Mark> {
        return failure_mark(AttemptRole::Last, pending.outcome, pending.details, ci_details);
    };
    return std::visit(Overloaded{
                          [](const outcome::Passed&) -> std::optional<Mark> { return std::nullopt; },
                          [&](const outcome::Failed&) { return failure(); },
                          [&](const outcome::FailedWithMessage&) { return failure(); },
                          [&](const outcome::Ignored&) -> std::optional<Mark> {
                              if (!ci_details) return std::nullopt;
                              return Mark{"skipped", pending.descriptor.ignore_message, ""};
                          },
                          [](const outcome::Measured&) -> std::optional<Mark> { return std::nullopt; },
                          [&](const outcome::TimeLimitExceeded&) { return failure(); },
                      },
                      pending.outcome);
}

// '<{element} message="{message}" type="{type}"', then "/>" when nothing goes inside, else the
// whole message (when `summarise` left only its first line in the attribute) and `output`.
void append_mark(CaseText& document, const Mark& mark, bool summarise, const CapturedOutput& output) {
    std::string& out = document.text();
    out += '<';
    out += mark.element;
    std::optional<std::string_view> inside;
    if (mark.message) {
        const std::string_view text = *mark.message;
        const std::string_view first_line = summarise ? text.substr(0, text.find('\n')) : text;
        if (first_line.size() != text.size()) inside = text;
        out += " message=\"";
        append_xml_attribute(out, first_line);
        out += '"';
    }
    if (!mark.type.empty()) {
        out += " type=\"";
        out += mark.type;
        out += '"';
    }
    if (!inside && output.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (inside) append_cdata(out, *inside);
    document.output(output);
    out += "</";
    out += mark.element;
    out += '>';
}

// The rest of a test case: its mark, one element per earlier attempt, its output, the end tag.
// Messages are summarised in documents with CI details and whole in the console's.
void append_case_body(CaseText& document, const std::optional<Mark>& mark, const CaseView& pending, bool ci_details) {
    std::string& out = document.text();
    if (!mark && pending.earlier_attempts.empty() && pending.output.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    if (mark) append_mark(document, *mark, ci_details, {});
    const AttemptRole role = is_failure(pending.outcome) ? AttemptRole::BeforeFailure : AttemptRole::BeforePass;
    for (const FailedAttempt& attempt : pending.earlier_attempts) {
        append_mark(document, failure_mark(role, attempt.outcome, attempt.details, ci_details), ci_details,
                    attempt.captured_output);
    }
    document.output(pending.output);
    out += "</testcase>";
}

// The console's document leaves ignored tests out and gives a benchmark its measured sum as its time;
// one with CI details has every test as a test case with its measured time, and every failure and
// skip says why.
void append_case(CaseText& document, const CaseView& pending, bool ci_details) {
    const auto* measured = std::get_if<outcome::Measured>(&pending.outcome);
    if (!ci_details && std::holds_alternative<outcome::Ignored>(pending.outcome)) return;
    std::string& out = document.text();
    if (measured && !ci_details) {
        append_case_start(out, "benchmark::", pending, measured->summary.sum);
        out += " />";
        return;
    }
    append_case_start(out, measured ? "benchmark::" : "", pending, pending.duration.as_seconds());
    append_case_body(document, case_mark(pending, ci_details), pending, ci_details);
}

// Nothing about a test can be written before the suite's totals are known, so the test cases wait
// here as text made at each result; a case whose element shows captured output waits as a result
// (its output shared with the run's state, never copied) and is made as the document after the
// declaration goes out at run finish, piece by piece.
class JunitReport final : public ReportWriterBase {
public:
    JunitReport(std::unique_ptr<ConsoleSink> sink, JunitSettings settings)
        : sink_(std::move(sink)), settings_(std::move(settings)) {}

    IoStatus on_run_start(std::uint64_t, std::optional<std::uint64_t>) override {
        sink_->write(DECLARATION);
        return sink_->flush();
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState& state) override {
        if (is_failure(completion.outcome) && run_error(completion.details, settings_.ci_details)) ++errors_;
        Duration duration = completion.exec_time ? completion.exec_time->duration : Duration{};
        if (settings_.ci_details) duration = completion.details.elapsed;
        // Output that the entry will never show is not kept.
        const bool shown = shows_output(completion.outcome, state.show_output);
        if ((!shown || completion.captured_output.empty()) && completion.earlier_attempts.empty()) {
            const CapturedOutput none;
            CaseText text(cases_text_);
            append_case(text,
                        CaseView{completion.descriptor, completion.outcome, duration, none, completion.details,
                                 completion.earlier_attempts},
                        settings_.ci_details);
            return {};
        }
        KeptCase& kept = kept_.emplace_back(KeptCase{
            completion.descriptor, completion.outcome, duration, {}, completion.details, {}, cases_text_.size()});
        if (shown) kept.output = completion.captured_output;
        for (const FailedAttempt& attempt : completion.earlier_attempts) {
            FailedAttempt& kept_attempt =
                kept.earlier_attempts.emplace_back(FailedAttempt{attempt.outcome, {}, attempt.details});
            if (shows_output(attempt.outcome, state.show_output))
                kept_attempt.captured_output = attempt.captured_output;
        }
        return {};
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        const std::vector<KeptCase> kept = std::exchange(kept_, {});
        const std::string cases_text = std::exchange(cases_text_, {});
        PiecewiseText written(*sink_);
        std::string& document = written.text();
        document += "<testsuites><testsuite name=\"";
        append_xml_attribute(document, settings_.suite_name);
        document += "\" package=\"";
        append_xml_attribute(document, settings_.suite_name);
        document += "\" id=\"0\" errors=\"";
        append_count(document, errors_);
        document += "\" failures=\"";
        append_count(document, state.failed - std::min(errors_, state.failed));
        document += "\" tests=\"";
        append_count(document, state.total);
        document += "\" skipped=\"";
        append_count(document, state.ignored);
        if (settings_.ci_details && state.run_time) {
            document += "\" time=\"";
            append_shortest_decimal(document, state.run_time->duration.as_seconds());
        }
        document += "\" >";
        // The text made at results goes as it is, in one piece between two kept cases.
        const auto send_made = [&](std::string_view text) {
            written.flush();
            sink_->write(text);
        };
        CaseText text(written);
        std::size_t sent = 0;
        for (const KeptCase& case_kept : kept) {
            send_made(std::string_view(cases_text).substr(sent, case_kept.text_at - sent));
            sent = case_kept.text_at;
            append_case(text, case_kept.view(), settings_.ci_details);
            written.flush_when_full();
        }
        send_made(std::string_view(cases_text).substr(sent));
        document += DOCUMENT_END;
        written.flush();
        return run_finished(sink_->flush(), state);
    }

private:
    std::unique_ptr<ConsoleSink> sink_;
    JunitSettings settings_;
    std::string cases_text_;      // the test cases made at their results, in finishing order
    std::vector<KeptCase> kept_;  // the cases with output, each standing at its place in that text
    std::uint64_t errors_ = 0;    // failed tests counted as errors of the run: only with CI details
};

}  // namespace

std::unique_ptr<ReportWriter> make_junit_report(std::unique_ptr<ConsoleSink> sink, JunitSettings settings) {
    return std::make_unique<JunitReport>(std::move(sink), std::move(settings));
}

}  // namespace tavu::test
