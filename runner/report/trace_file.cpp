/*
 * Writes the trace as one JSON object whose event array is opened by on_run_start, extended by
 * results and warnings, and closed by on_run_finish. Each event after the first brings its own
 * leading comma, so the pieces form valid JSON only in that order. A test's start is merely
 * recorded in the timeline; its event is written once the end is known, because it carries the
 * duration. Each piece is built in one reused string before it goes to the sink.
 */
#include "report/trace_file.hpp"

#include <string>
#include <utility>
#include <variant>

#include "report/json_text.hpp"
#include "report/report_writer_base.hpp"

namespace tavu::test {
namespace {

// A trace holds one process: the run.
constexpr std::string_view PROCESS = "1";

// append_test puts these words between quotes without escaping them, so they must stay free of
// quotes and backslashes.
std::string_view outcome_word(ViewOutcome outcome) {
    switch (outcome) {
        case ViewOutcome::Passed: return "ok";
        case ViewOutcome::Failed: return "failed";
        case ViewOutcome::Ignored: return "ignored";
        case ViewOutcome::Measured: return "measured";
        case ViewOutcome::TimeLimitExceeded: return "time limit exceeded";
        case ViewOutcome::Unfinished: return "did not finish";
    }
    return "failed";
}

// For text that comes from outside, such as test names and messages: the quotes are added here,
// the escaped content by append_json_text.
void append_string(std::string& out, std::string_view bytes) {
    out += '"';
    append_json_text(out, bytes);
    out += '"';
}

// '{"name": NAME, "cat": CATEGORY, "ph": PHASE, "ts": TS, "pid": 1, "tid": LANE + 1' without its end.
void append_event_start(std::string& out, std::string_view name, std::string_view category, std::string_view phase,
                        Duration time, std::size_t lane) {
    // Only the name is escaped; category and phase are literals of the callers and go in as they
    // are. The object stays open so that each caller can add the fields its phase needs and then
    // the closing brace.
    out += "{\"name\": ";
    append_string(out, name);
    out += ", \"cat\": \"";
    out += category;
    out += "\", \"ph\": \"";
    out += phase;
    out += "\", \"ts\": ";
    append_json_integer(out, whole_microseconds(time));
    out += ", \"pid\": ";
    out += PROCESS;
    out += ", \"tid\": ";
    // Lane 0 becomes tid 1, since the process_name event uses tid 0. The thread_name events in
    // on_run_finish must count the same way, or the names would land on other lanes.
    append_json_integer(out, lane + 1);
}

class TraceFile final : public ReportWriterBase {
public:
    TraceFile(std::unique_ptr<ConsoleSink> sink, RunIdentity run, ReportClock clock)
        : sink_(std::move(sink)), run_(std::move(run)), timeline_(std::move(clock)) {}

    IoStatus on_run_start(std::uint64_t, std::optional<std::uint64_t>) override {
        // Sets the origin first; the times of all later events count from here.
        timeline_.run_started();
        line_ = "{\"displayTimeUnit\": \"ms\", \"traceEvents\": [\n";
        line_ += "{\"name\": \"process_name\", \"ph\": \"M\", \"pid\": ";
        line_ += PROCESS;
        line_ += ", \"tid\": 0, \"args\": {\"name\": ";
        append_string(line_, run_.program_name);
        line_ += "}}";
        return write();
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        timeline_.test_started(descriptor);
        return {};
    }

    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        const std::optional<TimelineSpan> span = timeline_.test_warned(descriptor);
        if (!span) return {};
        line_ = ",\n";
        // test_warned sets the warning time in every span it returns, so the optional holds a
        // value here.
        append_event_start(line_, descriptor.name, "long-running", "i", *span->warned, span->lane);
        // Scope "t" ties the instant to its thread, which is the test's lane.
        line_ += ", \"s\": \"t\"}";
        return write();
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState&) override {
        const TestDescriptor& descriptor = completion.descriptor;
        const TestOutcome& outcome = completion.outcome;
        const ResultDetails& details = completion.details;
        // This also frees the lane, so it is called once per result, and the events below work
        // from the returned span.
        const TimelineSpan span = timeline_.test_finished(descriptor);
        line_ = ",\n";
        append_test(line_, descriptor.name, outcome_word(view_outcome(outcome, details.ended_by)), span,
                    completion.attempts());
        // The mark depends on the outcome alone, while the word above also depends on how the test
        // ended: a failure ended by RunEnd reads "did not finish" and still gets its mark.
        if (is_failure(outcome)) {
            line_ += ",\n";
            append_event_start(line_, descriptor.name, "failure", "i", span.end, span.lane);
            line_ += ", \"s\": \"t\"";
            // The last match wins: the time limit over the outcome's own message, and that over
            // the panic message. A failure with none of them is written without args.
            std::optional<std::string> message = details.panic_message;
            if (const auto* failed = std::get_if<outcome::FailedWithMessage>(&outcome)) message = failed->message;
            if (std::holds_alternative<outcome::TimeLimitExceeded>(outcome)) message = "time limit exceeded";
            if (message) {
                line_ += ", \"args\": {\"message\": ";
                append_string(line_, *message);
                line_ += '}';
            }
            line_ += '}';
        }
        return write();
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        // The string still holds the last event, which the sink already has; without clearing it,
        // that event would appear twice.
        line_.clear();
        // A run that stopped early leaves tests that never reported; they end with it.
        for (const auto& [name, span] : timeline_.still_running()) {
            line_ += ",\n";
            // One attempt makes append_test leave the attempts field out.
            append_test(line_, name, outcome_word(ViewOutcome::Unfinished), span, 1);
        }
        // Lanes are named last because their number is final only now.
        for (std::size_t lane = 0; lane < timeline_.lane_count(); ++lane) {
            line_ += ",\n{\"name\": \"thread_name\", \"ph\": \"M\", \"pid\": ";
            line_ += PROCESS;
            line_ += ", \"tid\": ";
            append_json_integer(line_, lane + 1);
            line_ += ", \"args\": {\"name\": \"lane ";
            append_json_integer(line_, lane + 1);
            line_ += "\"}}";
        }
        line_ += "\n]}\n";
        sink_->write(line_);
        // The one flush of the run, so an error in writing out buffered events can still surface
        // here.
        return run_finished(sink_->flush(), state);
    }

private:
    // A test that ran more than once says how often.
    static void append_test(std::string& out, std::string_view name, std::string_view outcome, const TimelineSpan& span,
                            std::uint64_t attempts) {
        append_event_start(out, name, "test", "X", span.start, span.lane);
        out += ", \"dur\": ";
        // Both times are rounded before subtracting, so that start plus duration is exactly the
        // rounded end. From 1.9 to 4.2 microseconds gives start 1 and duration 3, ending at 4;
        // rounding the difference of 2.3 would end the bar at 3.
        append_json_integer(out, whole_microseconds(span.end) - whole_microseconds(span.start));
        out += ", \"args\": {\"outcome\": \"";
        out += outcome;
        out += '"';
        if (attempts > 1) {
            out += ", \"attempts\": ";
            append_json_integer(out, attempts);
        }
        out += "}}";
    }

    // The file is read once the run ends, so events wait in the sink's buffer rather than each
    // costing a write.
    IoStatus write() {
        sink_->write(line_);
        return sink_->status();
    }

    std::unique_ptr<ConsoleSink> sink_;
    RunIdentity run_;
    RunTimeline timeline_;
    std::string line_;
};

}  // namespace

std::unique_ptr<ReportWriter> make_trace_file(std::unique_ptr<ConsoleSink> sink, const RunIdentity& run,
                                              ReportClock clock) {
    // The run's identity is copied into the writer, so the caller's need not outlive this call.
    return std::make_unique<TraceFile>(std::move(sink), run, std::move(clock));
}

}  // namespace tavu::test
