/*
 * Turns each event of a discovery or a run into one line of JSON and writes it to the sink at
 * once, so no results are kept for the end. Most events build their line in one shared buffer,
 * which a short-lived JsonLine fills and finish() closes, then pass it to write_line and return
 * the sink's status. A result takes one of three ways: a benchmark line, a plain test line, or a
 * line with captured output that is written in pieces. Because the buffer is shared, a line must
 * be written before the next one is begun.
 */
#include "report/json_report.hpp"

#include <string>
#include <utility>

#include "base/overloaded.hpp"
#include "report/json_text.hpp"
#include "report/report_writer_base.hpp"

namespace tavu::test {
namespace {

// Only the capacity reserved at the start, not a limit: a longer line makes the buffer grow.
constexpr std::size_t TYPICAL_LINE_BYTES = 256;

// Each operation formats one complete line and writes it in one piece, so a reader following the
// stream never sees half an event and uncaptured test output never lands inside a line.
class JsonReport final : public ReportWriterBase {
public:
    JsonReport(std::unique_ptr<ConsoleSink> sink, JsonSettings settings) : sink_(std::move(sink)), settings_(settings) {
        line_.reserve(TYPICAL_LINE_BYTES);
    }

    IoStatus on_discovery_start() override { return write_line("{ \"type\": \"suite\", \"event\": \"discovery\" }\n"); }

    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        JsonLine line(line_);
        // `kind` becomes the "type" of the event, while the descriptor's own kind is a separate
        // member, added last and only when the settings ask for it.
        line.string("type", kind)
            .string("event", "discovered")
            .string("name", descriptor.name)
            .boolean("ignore", descriptor.ignore)
            .string("ignore_message", descriptor.ignore_message ? std::string_view(*descriptor.ignore_message) : "")
            .string("source_path", descriptor.source_file)
            .integer("start_line", descriptor.start_line)
            .integer("start_col", descriptor.start_col)
            .integer("end_line", descriptor.end_line)
            .integer("end_col", descriptor.end_col);
        if (settings_.listing_kinds) line.string("kind", kind_word(descriptor.kind));
        return write_line(line.finish());
    }

    IoStatus on_discovery_finish(const DiscoveryState& state) override {
        JsonLine line(line_);
        line.string("type", "suite")
            .string("event", "completed")
            .integer("tests", state.tests)
            .integer("benchmarks", state.benchmarks)
            .integer("total", state.tests + state.benchmarks)
            .integer("ignored", state.ignored);
        return write_line(line.finish());
    }

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        JsonLine line(line_);
        line.string("type", "suite").string("event", "started").integer("test_count", test_count);
        // Left out entirely when there is no seed, rather than written as null or 0.
        if (shuffle_seed) line.integer("shuffle_seed", *shuffle_seed);
        return write_line(line.finish());
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        JsonLine line(line_);
        line.string("type", "test").string("event", "started").string("name", descriptor.name);
        return write_line(line.finish());
    }

    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        JsonLine line(line_);
        line.string("type", "test").string("event", "timeout").string("name", descriptor.name);
        return write_line(line.finish());
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState& state) override {
        const TestDescriptor& descriptor = completion.descriptor;
        const TestOutcome& outcome = completion.outcome;
        const std::optional<ExecTime>& exec_time = completion.exec_time;
        const CapturedOutput& captured_output = completion.captured_output;
        // Benchmarks leave here, before the parts shared by tests, so their line has no attempts,
        // exec_time or stdout. The Measured handler in `tail` exists only to make the visitor
        // complete.
        if (const auto* measured = std::get_if<outcome::Measured>(&outcome)) {
            return write_bench_line(descriptor, measured->summary);
        }
        const bool passed = std::holds_alternative<outcome::Passed>(outcome);
        // Captured output is written for anything other than a pass, and for a pass only when
        // show_output is set. Empty output adds no "stdout" member at all.
        const bool with_stdout = !captured_output.empty() && (!passed || state.show_output);

        // `head` and `tail` are shared by both ways of writing below, so a line has the same
        // members in the same order with or without "stdout" between them.
        auto head = [&](JsonLine& line) {
            line.string("type", "test").string("name", descriptor.name).string("event", event_word(outcome));
            // Only a test that ran again says how often it ran, passed or not.
            if (completion.attempts() > 1) line.integer("attempts", completion.attempts());
            if (exec_time) line.seconds("exec_time", exec_time->duration);
        };
        // Adds the reason where there is one. A plain failure has none here, and an ignored test
        // gets a message only if its descriptor carries one.
        auto tail = [&](JsonLine& line) {
            std::visit(Overloaded{
                           [](const outcome::Passed&) {},
                           [](const outcome::Failed&) {},
                           [&](const outcome::FailedWithMessage& failed) { line.string("message", failed.message); },
                           [&](const outcome::Ignored&) {
                               if (descriptor.ignore_message) line.string("message", *descriptor.ignore_message);
                           },
                           [](const outcome::Measured&) {},
                           [&](const outcome::TimeLimitExceeded&) { line.string("reason", "time limit exceeded"); },
                       },
                       outcome);
        };
        if (!with_stdout) {
            JsonLine line(line_);
            head(line);
            tail(line);
            return write_line(line.finish());
        }
        // The output may be large: the line goes out piece by piece, never whole in memory.
        sink_->write_whole_pieces([&](const ConsoleSink::PieceWriter& write) {
            JsonLine line(line_);
            head(line);
            line.string("stdout", captured_output, write);
            tail(line);
            // Still needed after the output has gone out: it closes the object and writes what
            // `tail` added.
            write(line.finish());
        });
        // The status is read after the pieces are done, so a failure in any of them can show in
        // the result.
        return sink_->status();
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        JsonLine line(line_);
        line.string("type", "suite")
            .string("event", state.failed == 0 ? "ok" : "failed")
            .integer("passed", state.passed)
            .integer("failed", state.failed)
            .integer("ignored", state.ignored)
            .integer("measured", state.measured)
            .integer("filtered_out", state.filtered_out);
        // Without a measured run time the member is left out, not written as zero.
        if (state.run_time) line.seconds("exec_time", state.run_time->duration);
        return run_finished(write_line(line.finish()), state);
    }

private:
    // Expects a finished line with its line end; nothing is added here.
    IoStatus write_line(std::string_view line) {
        sink_->write_whole(line);
        return sink_->status();
    }

    // The three kinds of failure share one word, and `tail` in on_result adds the message or
    // reason that tells them apart. A new outcome must get a handler here or the visit does not
    // compile.
    static std::string_view event_word(const TestOutcome& outcome) {
        return std::visit(Overloaded{
                              [](const outcome::Passed&) { return "ok"; },
                              [](const outcome::Failed&) { return "failed"; },
                              [](const outcome::FailedWithMessage&) { return "failed"; },
                              [](const outcome::Ignored&) { return "ignored"; },
                              [](const outcome::Measured&) { return "measured"; },  // written as a bench line
                              [](const outcome::TimeLimitExceeded&) { return "failed"; },
                          },
                          outcome);
    }

    IoStatus write_bench_line(const TestDescriptor& descriptor, const BenchSummary& summary) {
        JsonLine line(line_);
        line.string("type", "bench")
            .string("name", descriptor.name)
            .number("median", summary.median)
            .number("deviation", summary.max - summary.min);
        // Zero stands for no throughput, and the member is then left out.
        if (summary.throughput_mb_s != 0) line.integer("mib_per_second", summary.throughput_mb_s);
        return write_line(line.finish());
    }

    static std::string_view kind_word(TestKind kind) {
        // There is no default case, so compilers that check switches can warn when a kind is
        // added. The return after the switch covers a value outside the enumerators.
        switch (kind) {
            case TestKind::Unit: return "unit";
            case TestKind::Integration: return "integration";
            case TestKind::Doc: return "doc";
            case TestKind::Unclassified: return "unclassified";
        }
        return "unclassified";
    }

    std::unique_ptr<ConsoleSink> sink_;
    JsonSettings settings_;
    // Each JsonLine above works on this string, so two must not be in use at the same time.
    std::string line_;  // capacity reused from line to line; holds nothing between events
};

}  // namespace

std::unique_ptr<ReportWriter> make_json_report(std::unique_ptr<ConsoleSink> sink, JsonSettings settings) {
    return std::make_unique<JsonReport>(std::move(sink), settings);
}

}  // namespace tavu::test
