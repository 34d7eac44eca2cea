/*
 * Writes the console report for people, turning each event of a listing or run into text on the
 * one sink it owns. During a run, a test's line is built from its name, outcome and optional time,
 * and the threading setting decides which event writes the name. Detailed sections and the summary
 * wait for the end of the run, when the state holds the collected results.
 */
#include "report/pretty_report.hpp"

#include <string>
#include <utility>
#include <variant>

#include "base/overloaded.hpp"
#include "report/bench_summary.hpp"
#include "report/console_text.hpp"
#include "report/report_writer_base.hpp"

namespace tavu::test {
namespace {

class PrettyReport final : public ReportWriterBase {
public:
    PrettyReport(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings)
        : sink_(std::move(sink)), settings_(settings) {}

    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        sink_->write(discovered_text(descriptor, kind));
        return sink_->flush();
    }

    IoStatus on_discovery_finish(const DiscoveryState& state) override {
        // The line feed sets the totals apart from the listed tests; with nothing discovered the
        // totals stand alone.
        std::string text = state.tests + state.benchmarks > 0 ? "\n" : "";
        text += counted(state.tests, "test") + ", " + counted(state.benchmarks, "benchmark") + "\n";
        sink_->write(text);
        return sink_->flush();
    }

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        sink_->write(run_start_text(test_count, shuffle_seed));
        return sink_->flush();
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        // With tests running side by side, another test's result could land after a name left open
        // here, so on_result writes the name instead. Nothing was written, so the sink's present
        // status is enough.
        if (settings_.multithreaded) return sink_->status();
        write_name_line(*sink_, descriptor, settings_.name_width);
        return sink_->flush();
    }

    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        sink_->write(timeout_text(descriptor));
        return sink_->flush();
    }

    IoStatus on_result(const TestCompletion& completion, const ConsoleRunState&) override {
        const TestDescriptor& descriptor = completion.descriptor;
        // Counterpart of the check in on_test_start: both must test the same setting, or names
        // would appear twice or not at all.
        if (settings_.multithreaded) write_name_line(*sink_, descriptor, settings_.name_width);
        write_outcome(descriptor, completion.outcome);
        // The check of time_reporting also guards write_exec_time, which dereferences it.
        if (settings_.time_reporting && completion.exec_time) write_exec_time(descriptor, *completion.exec_time);
        sink_->write("\n");
        return sink_->flush();
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        // Depends on the setting alone, so the section is requested even when no successes were
        // collected; the failure sections below are skipped when empty.
        if (state.show_output) write_results_section(*sink_, "successes", state.successes);
        if (state.failed != 0) {
            if (!state.failures.empty()) write_results_section(*sink_, "failures", state.failures);
            // Tests that ran over their time limit are kept in a list of their own and get a
            // separate heading.
            if (!state.time_failures.empty()) {
                write_results_section(*sink_, "failures (time limit exceeded)", state.time_failures);
            }
        }
        write_run_summary(*sink_, state);
        write_flaky_tests(*sink_, state);
        return run_finished(sink_->flush(), state);
    }

private:
    void write_outcome(const TestDescriptor& descriptor, const TestOutcome& outcome) {
        // There is a handler for each outcome and no catch-all, so an alternative added to
        // TestOutcome fails to compile until it is handled here.
        std::visit(Overloaded{
                       [&](const outcome::Passed&) { write_colored(*sink_, "ok", TermColor::Green); },
                       [&](const outcome::Failed&) { write_colored(*sink_, "FAILED", TermColor::Red); },
                       [&](const outcome::FailedWithMessage&) { write_colored(*sink_, "FAILED", TermColor::Red); },
                       [&](const outcome::Ignored&) {
                           // An ignore message of "slow" gives "ignored, slow".
                           write_colored(*sink_,
                                         descriptor.ignore_message ? "ignored, " + *descriptor.ignore_message
                                                                   : std::string("ignored"),
                                         TermColor::Yellow);
                       },
                       [&](const outcome::Measured& measured) {
                           write_colored(*sink_, "bench", TermColor::Cyan);
                           // Only the word "bench" is colored; the figures follow in plain text.
                           sink_->write(": " + format_bench_summary(measured.summary));
                       },
                       [&](const outcome::TimeLimitExceeded&) {
                           write_colored(*sink_, "FAILED (time limit exceeded)", TermColor::Red);
                       },
                   },
                   outcome);
    }

    void write_exec_time(const TestDescriptor& descriptor, ExecTime exec_time) {
        const std::string text = " <" + to_string(exec_time) + ">";
        // Limits go by test kind, so one duration may be plain for one kind and colored for
        // another.
        const TimeLimits limits = limits_for(descriptor.kind, *settings_.time_reporting);
        // The critical level is tested first, because a duration that meets both levels would
        // otherwise show yellow instead of red.
        if (at_critical_level(exec_time.duration, limits)) {
            write_colored(*sink_, text, TermColor::Red);
        } else if (at_warn_level(exec_time.duration, limits)) {
            write_colored(*sink_, text, TermColor::Yellow);
        } else {
            sink_->write(text);
        }
    }

    std::unique_ptr<ConsoleSink> sink_;
    // Held by value, so the report does not depend on the lifetime of the object passed to the
    // factory.
    ReportSettings settings_;
};

}  // namespace

std::unique_ptr<ReportWriter> make_pretty_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings) {
    return std::make_unique<PrettyReport>(std::move(sink), settings);
}

}  // namespace tavu::test
