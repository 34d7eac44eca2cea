/*
 * Turns run events into compact console output: a coloured mark for a passed or ignored test, a
 * full line for a failure or a benchmark. Results arrive through on_result, which picks the form
 * by outcome; the marks share a column count that decides when a line is closed with a progress
 * counter. The total for that counter comes from on_run_start, so it must run before the first
 * result. Event handlers that write end with a flush and return its status, so output errors
 * surface at the event.
 */
#include "report/terse_report.hpp"

#include <string>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "report/bench_summary.hpp"
#include "report/console_text.hpp"
#include "report/report_writer_base.hpp"

namespace tavu::test {
namespace {

// Listing start and finish keep the base's empty versions, so a listing is only its entries.
class TerseReport final : public ReportWriterBase {
public:
    TerseReport(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings)
        : sink_(std::move(sink)), settings_(settings) {}

    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        sink_->write(discovered_text(descriptor, kind));
        return sink_->flush();
    }

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        // Kept for the progress counters and for the single-test check in on_run_finish.
        total_ = test_count;
        sink_->write(run_start_text(test_count, shuffle_seed));
        return sink_->flush();
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        // With several threads, results of other tests could land between a name and its result,
        // so no name is written ahead.
        if (settings_.multithreaded || descriptor.name_pad != NamePad::PadRight) return sink_->status();
        write_name_line(*sink_, descriptor, settings_.name_width);
        return sink_->flush();
    }

    // Written where the cursor is; the dots before it still count towards the line.
    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        sink_->write(timeout_text(descriptor));
        return sink_->flush();
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState&) override {
        const TestDescriptor& descriptor = completion.descriptor;
        // The visitor has no catch-all, so a new outcome type fails to compile until it is given a
        // form here.
        std::visit(Overloaded{
                       [&](const outcome::Passed&) { short_result(".", TermColor::Green); },
                       [&](const outcome::Ignored&) { short_result("i", TermColor::Yellow); },
                       [&](const outcome::Failed&) { failure_line(descriptor); },
                       [&](const outcome::FailedWithMessage&) { failure_line(descriptor); },
                       [&](const outcome::TimeLimitExceeded&) { failure_line(descriptor); },
                       [&](const outcome::Measured& measured) { bench_line(descriptor, measured); },
                   },
                   completion.outcome);
        return sink_->flush();
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        if (state.show_output) write_results_section(*sink_, "successes", state.successes);
        // Time-limit failures are only counted here, never listed.
        if (state.failed != 0) write_results_section(*sink_, "failures", state.failures);
        write_run_summary(*sink_, state);
        if (total_ == 1 && state.ignored_tests.size() == 1 && state.ignored_tests.front().descriptor.ignore_message) {
            const TestDescriptor& only = state.ignored_tests.front().descriptor;
            sink_->write("test: " + only.name + ", ignore_message: " + *only.ignore_message + "\n\n");
        }
        write_flaky_tests(*sink_, state);
        // A failed flush takes precedence over the verdict: run_finished then returns the error,
        // even if no test failed.
        return run_finished(sink_->flush(), state);
    }

private:
    void short_result(std::string_view mark, TermColor color) {
        write_colored(*sink_, mark, color);
        ++results_written_;
        ++column_;
        // With a limit of 88, the 87th mark in a row closes the line; in a run of 200 without
        // failures the first counter reads " 87/200".
        if (column_ % TERSE_LINE_LIMIT == TERSE_LINE_LIMIT - 1) write_progress();
    }

    void write_progress() {
        column_ = 0;
        std::string counter = " ";
        counter.append(std::to_string(results_written_)).append("/").append(std::to_string(total_)).append("\n");
        sink_->write(counter);
    }

    void failure_line(const TestDescriptor& descriptor) {
        // Ends an open line of marks first, before this failure is counted: after three passes out
        // of ten, the counter reads " 3/10" and the failure becomes result 4.
        if (column_ != 0) write_progress();
        ++results_written_;
        sink_->write(descriptor.name + " --- ");
        write_colored(*sink_, "FAILED", TermColor::Red);
        sink_->write("\n");
    }

    void bench_line(const TestDescriptor& descriptor, const outcome::Measured& measured) {
        // Multithreaded runs skipped the name in on_test_start, so it is written here.
        if (settings_.multithreaded) write_name_line(*sink_, descriptor, settings_.name_width);
        write_colored(*sink_, "bench", TermColor::Cyan);
        sink_->write(": " + format_bench_summary(measured.summary) + "\n");
    }

    std::unique_ptr<ConsoleSink> sink_;
    ReportSettings settings_;
    std::uint64_t results_written_ = 0;
    // Marks on the current line; zero means no line of marks is open.
    std::uint64_t column_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_terse_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings) {
    return std::make_unique<TerseReport>(std::move(sink), settings);
}

}  // namespace tavu::test
