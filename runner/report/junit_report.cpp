#include "report/junit_report.hpp"

#include <string>
#include <utility>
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

// A finished test, held until the totals are known.
struct PendingCase {
    TestDescriptor descriptor;
    TestOutcome outcome;
    Duration duration;
    CapturedOutput output;                     // empty when the entry will not show it; shared with the run's state
    std::optional<std::string> panic_message;  // kept for documents with CI details only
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

// The document after the declaration, written piece by piece as it is made.
class Document : public PiecewiseText {
public:
    using PiecewiseText::PiecewiseText;
    void output(const CapturedOutput& output) {
        write_cdata(output, [this](std::string_view piece) {
            text() += piece;
            flush_when_full();
        });
    }
};

// '<testcase classname="{class}" name="{name}" time="{time}"' without the end of the tag.
void append_case_start(std::string& out, std::string_view class_prefix, const PendingCase& pending, double time) {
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

// The failure element (when there is one), the output (when not empty) and the end tag.
void append_case_body(Document& document, std::string_view failure, const CapturedOutput& output) {
    std::string& out = document.text();
    if (failure.empty() && output.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    out += failure;
    if (!output.empty()) {
        out += "<system-out>";
        document.output(output);
        document.text() += "</system-out>";
    }
    document.text() += "</testcase>";
}

void append_case(Document& document, const PendingCase& pending) {
    std::string& out = document.text();
    const double seconds = pending.duration.as_seconds();
    std::visit(Overloaded{
                   [&](const outcome::Passed&) {
                       append_case_start(out, "", pending, seconds);
                       append_case_body(document, "", pending.output);
                   },
                   [&](const outcome::Failed&) {
                       append_case_start(out, "", pending, seconds);
                       append_case_body(document, "<failure type=\"assert\"/>", pending.output);
                   },
                   [&](const outcome::FailedWithMessage& failed) {
                       append_case_start(out, "", pending, seconds);
                       std::string failure = "<failure message=\"";
                       append_xml_attribute(failure, failed.message);
                       failure += "\" type=\"assert\"/>";
                       append_case_body(document, failure, pending.output);
                   },
                   [](const outcome::Ignored&) {},
                   [&](const outcome::Measured& measured) {
                       append_case_start(out, "benchmark::", pending, measured.summary.sum);
                       out += " />";
                   },
                   [&](const outcome::TimeLimitExceeded&) {
                       append_case_start(out, "", pending, seconds);
                       append_case_body(document, "<failure type=\"timeout\"/>", {});
                   },
               },
               pending.outcome);
}

// '<{element} message="{first line}" type="{type}"', then "/>" for a one-line text, else the whole
// text inside.
std::string summarised(std::string_view element, std::string_view text, std::string_view type) {
    const std::string_view first_line = text.substr(0, text.find('\n'));
    std::string out = "<";
    out.append(element).append(" message=\"");
    append_xml_attribute(out, first_line);
    out += "\"";
    if (!type.empty()) out += " type=\"" + std::string(type) + "\"";
    if (first_line.size() == text.size()) return out + "/>";
    out += '>';
    append_cdata(out, text);
    return out + "</" + std::string(element) + ">";
}

// The entry of a document with CI details: every test is a test case with its measured time, and
// every failure and skip says why.
void append_detailed_case(Document& document, const PendingCase& pending) {
    std::string& out = document.text();
    append_case_start(out, std::holds_alternative<outcome::Measured>(pending.outcome) ? "benchmark::" : "", pending,
                      pending.duration.as_seconds());
    std::visit(Overloaded{
                   [&](const outcome::Passed&) { append_case_body(document, "", pending.output); },
                   [&](const outcome::Failed&) {
                       // A worker that panicked after its test passed left no message.
                       append_case_body(document,
                                        pending.panic_message ? summarised("failure", *pending.panic_message, "assert")
                                                              : "<failure type=\"assert\"/>",
                                        pending.output);
                   },
                   [&](const outcome::FailedWithMessage& failed) {
                       append_case_body(document, summarised("failure", failed.message, "assert"), pending.output);
                   },
                   [&](const outcome::Ignored&) {
                       append_case_body(document,
                                        pending.descriptor.ignore_message
                                            ? summarised("skipped", *pending.descriptor.ignore_message, "")
                                            : "<skipped/>",
                                        {});
                   },
                   [&](const outcome::Measured&) { append_case_body(document, "", {}); },
                   [&](const outcome::TimeLimitExceeded&) {
                       append_case_body(document, summarised("failure", "time limit exceeded", "timeout"), {});
                   },
               },
               pending.outcome);
}

// Nothing about a test can be written before the suite's totals are known, so results wait here
// (their outputs shared with the run's state, never copied) and the document after the declaration
// goes out at run finish, piece by piece.
class JunitReport final : public ReportWriterBase {
public:
    JunitReport(std::unique_ptr<ConsoleSink> sink, JunitSettings settings)
        : sink_(std::move(sink)), settings_(std::move(settings)) {}

    IoStatus on_run_start(std::uint64_t, std::optional<std::uint64_t>) override {
        sink_->write(DECLARATION);
        return sink_->flush();
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState& state) override {
        PendingCase& pending =
            pending_.emplace_back(PendingCase{completion.descriptor, completion.outcome, {}, {}, {}});
        if (completion.exec_time) pending.duration = completion.exec_time->duration;
        if (settings_.ci_details) {
            pending.duration = completion.details.elapsed;
            pending.panic_message = completion.details.panic_message;
        }
        // Output that the entry will never show is not kept.
        if (shows_output(completion.outcome, state.show_output)) pending.output = completion.captured_output;
        return {};
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        const std::vector<PendingCase> cases = std::exchange(pending_, {});
        Document written(*sink_);
        std::string& document = written.text();
        document += "<testsuites><testsuite name=\"";
        append_xml_attribute(document, settings_.suite_name);
        document += "\" package=\"";
        append_xml_attribute(document, settings_.suite_name);
        document += "\" id=\"0\" errors=\"0\" failures=\"";
        append_count(document, state.failed);
        document += "\" tests=\"";
        append_count(document, state.total);
        document += "\" skipped=\"";
        append_count(document, state.ignored);
        if (settings_.ci_details && state.run_time) {
            document += "\" time=\"";
            append_shortest_decimal(document, state.run_time->duration.as_seconds());
        }
        document += "\" >";
        for (const PendingCase& pending : cases) {
            if (settings_.ci_details) {
                append_detailed_case(written, pending);
            } else {
                append_case(written, pending);
            }
            written.flush_when_full();
        }
        document += DOCUMENT_END;
        written.flush();
        return run_finished(sink_->flush(), state);
    }

private:
    std::unique_ptr<ConsoleSink> sink_;
    JunitSettings settings_;
    std::vector<PendingCase> pending_;
};

}  // namespace

std::unique_ptr<ReportWriter> make_junit_report(std::unique_ptr<ConsoleSink> sink, JunitSettings settings) {
    return std::make_unique<JunitReport>(std::move(sink), std::move(settings));
}

}  // namespace tavu::test
