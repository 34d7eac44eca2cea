#include "tavu/report/pretty_report.hpp"

#include <string>
#include <utility>
#include <variant>

#include "tavu/report/bench_summary.hpp"
#include "tavu/report/console_text.hpp"

namespace tavu::test {
namespace {

class PrettyReport final : public ReportWriter {
public:
    PrettyReport(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings)
        : sink_(std::move(sink)), settings_(settings) {}

    IoStatus on_discovery_start() override { return {}; }

    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        return write_flushed(*sink_, discovered_text(descriptor, kind));
    }

    IoStatus on_discovery_finish(const DiscoveryState& state) override {
        std::string text = state.tests + state.benchmarks > 0 ? "\n" : "";
        text += counted(state.tests, "test") + ", " + counted(state.benchmarks, "benchmark") + "\n";
        return write_flushed(*sink_, text);
    }

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        return write_flushed(*sink_, run_start_text(test_count, shuffle_seed));
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        if (settings_.multithreaded) return {};
        return write_flushed(*sink_, name_line(descriptor, settings_.name_width));
    }

    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        return write_flushed(*sink_, timeout_text(descriptor));
    }

    IoStatus on_result(const TestDescriptor& descriptor, const TestOutcome& outcome,
                       const std::optional<ExecTime>& exec_time, std::string_view,
                       const ConsoleRunState&) override {
        if (settings_.multithreaded) {
            if (auto status = write_flushed(*sink_, name_line(descriptor, settings_.name_width)); !status)
                return status;
        }
        if (auto status = write_outcome(descriptor, outcome); !status) return status;
        if (settings_.time_reporting && exec_time) {
            if (auto status = write_exec_time(descriptor, *exec_time); !status) return status;
        }
        return write_flushed(*sink_, "\n");
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        if (state.show_output) {
            if (auto status = write_results_section(*sink_, "successes", state.successes); !status)
                return Err{status.error()};
        }
        if (state.failed != 0) {
            if (!state.failures.empty()) {
                if (auto status = write_results_section(*sink_, "failures", state.failures); !status)
                    return Err{status.error()};
            }
            if (!state.time_failures.empty()) {
                if (auto status = write_results_section(*sink_, "failures (time limit exceeded)", state.time_failures);
                    !status)
                    return Err{status.error()};
            }
        }
        if (auto status = write_run_summary(*sink_, settings_.color_on, state); !status) return Err{status.error()};
        return state.failed == 0;
    }

private:
    IoStatus colored(std::string_view word, TermColor color) {
        return write_colored(*sink_, settings_.color_on, word, color);
    }

    IoStatus write_outcome(const TestDescriptor& descriptor, const TestOutcome& outcome) {
        return std::visit(
            Overloaded{
                [&](const outcome::Passed&) { return colored("ok", TermColor::Green); },
                [&](const outcome::Failed&) { return colored("FAILED", TermColor::Red); },
                [&](const outcome::FailedWithMessage&) { return colored("FAILED", TermColor::Red); },
                [&](const outcome::Ignored&) {
                    if (descriptor.ignore_message) return colored("ignored, " + *descriptor.ignore_message, TermColor::Yellow);
                    return colored("ignored", TermColor::Yellow);
                },
                [&](const outcome::Measured& measured) {
                    if (auto status = colored("bench", TermColor::Cyan); !status) return status;
                    return write_flushed(*sink_, ": " + format_bench_summary(measured.summary));
                },
                [&](const outcome::TimeLimitExceeded&) {
                    return colored("FAILED (time limit exceeded)", TermColor::Red);
                },
            },
            outcome);
    }

    IoStatus write_exec_time(const TestDescriptor& descriptor, ExecTime exec_time) {
        const std::string text = " <" + to_string(exec_time) + ">";
        const TimeLimits limits = limits_for(descriptor.kind, *settings_.time_reporting);
        if (settings_.color_on && at_critical_level(exec_time.duration, limits)) return colored(text, TermColor::Red);
        if (settings_.color_on && at_warn_level(exec_time.duration, limits)) return colored(text, TermColor::Yellow);
        return write_flushed(*sink_, text);
    }

    std::unique_ptr<ConsoleSink> sink_;
    ReportSettings settings_;
};

}  // namespace

std::unique_ptr<ReportWriter> make_pretty_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings) {
    return std::make_unique<PrettyReport>(std::move(sink), settings);
}

}  // namespace tavu::test
