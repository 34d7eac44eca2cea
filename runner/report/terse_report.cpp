#include "tavu/report/terse_report.hpp"

#include <string>
#include <utility>
#include <variant>

#include "tavu/report/bench_summary.hpp"
#include "tavu/report/console_text.hpp"

namespace tavu::test {
namespace {

class TerseReport final : public ReportWriter {
public:
    TerseReport(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings)
        : sink_(std::move(sink)), settings_(settings) {}

    IoStatus on_discovery_start() override { return {}; }

    IoStatus on_test_discovered(const TestDescriptor& descriptor, std::string_view kind) override {
        return write_flushed(*sink_, discovered_text(descriptor, kind));
    }

    IoStatus on_discovery_finish(const DiscoveryState&) override { return {}; }

    IoStatus on_run_start(std::uint64_t test_count, std::optional<std::uint64_t> shuffle_seed) override {
        total_ = test_count;
        return write_flushed(*sink_, run_start_text(test_count, shuffle_seed));
    }

    IoStatus on_test_start(const TestDescriptor& descriptor) override {
        if (settings_.multithreaded || descriptor.name_pad != NamePad::PadRight) return {};
        return write_flushed(*sink_, name_line(descriptor, settings_.name_width));
    }

    // Written where the cursor is; the dots before it still count towards the line.
    IoStatus on_timeout(const TestDescriptor& descriptor) override {
        return write_flushed(*sink_, timeout_text(descriptor));
    }

    IoStatus on_result(const TestDescriptor& descriptor, const TestOutcome& outcome, const std::optional<ExecTime>&,
                       std::string_view, const ConsoleRunState&) override {
        return std::visit(Overloaded{
                              [&](const outcome::Passed&) { return short_result(".", TermColor::Green); },
                              [&](const outcome::Ignored&) { return short_result("i", TermColor::Yellow); },
                              [&](const outcome::Failed&) { return failure_line(descriptor); },
                              [&](const outcome::FailedWithMessage&) { return failure_line(descriptor); },
                              [&](const outcome::TimeLimitExceeded&) { return failure_line(descriptor); },
                              [&](const outcome::Measured& measured) { return bench_line(descriptor, measured); },
                          },
                          outcome);
    }

    RunFinish on_run_finish(const ConsoleRunState& state) override {
        if (state.show_output) {
            if (auto status = write_results_section(*sink_, "successes", state.successes); !status)
                return Err{status.error()};
        }
        // Time-limit failures are only counted here, never listed.
        if (state.failed != 0) {
            if (auto status = write_results_section(*sink_, "failures", state.failures); !status)
                return Err{status.error()};
        }
        if (auto status = write_run_summary(*sink_, settings_.color_on, state); !status) return Err{status.error()};
        if (total_ == 1 && state.ignored_tests.size() == 1 && state.ignored_tests.front().descriptor.ignore_message) {
            const TestDescriptor& only = state.ignored_tests.front().descriptor;
            if (auto status =
                    write_flushed(*sink_, "test: " + only.name + ", ignore_message: " + *only.ignore_message + "\n\n");
                !status)
                return Err{status.error()};
        }
        return state.failed == 0;
    }

private:
    IoStatus short_result(std::string_view mark, TermColor color) {
        if (auto status = write_colored(*sink_, settings_.color_on, mark, color); !status) return status;
        ++results_written_;
        ++column_;
        if (column_ % TERSE_LINE_LIMIT == TERSE_LINE_LIMIT - 1) return write_progress();
        return {};
    }

    IoStatus write_progress() {
        column_ = 0;
        std::string counter = " ";
        counter.append(std::to_string(results_written_)).append("/").append(std::to_string(total_)).append("\n");
        return write_flushed(*sink_, counter);
    }

    IoStatus failure_line(const TestDescriptor& descriptor) {
        if (column_ != 0) {
            if (auto status = write_progress(); !status) return status;
        }
        ++results_written_;
        if (auto status = write_flushed(*sink_, descriptor.name + " --- "); !status) return status;
        if (auto status = write_colored(*sink_, settings_.color_on, "FAILED", TermColor::Red); !status) return status;
        return write_flushed(*sink_, "\n");
    }

    IoStatus bench_line(const TestDescriptor& descriptor, const outcome::Measured& measured) {
        if (settings_.multithreaded) {
            if (auto status = write_flushed(*sink_, name_line(descriptor, settings_.name_width)); !status)
                return status;
        }
        if (auto status = write_colored(*sink_, settings_.color_on, "bench", TermColor::Cyan); !status) return status;
        return write_flushed(*sink_, ": " + format_bench_summary(measured.summary) + "\n");
    }

    std::unique_ptr<ConsoleSink> sink_;
    ReportSettings settings_;
    std::uint64_t results_written_ = 0;
    std::uint64_t column_ = 0;
    std::uint64_t total_ = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> make_terse_report(std::unique_ptr<ConsoleSink> sink, const ReportSettings& settings) {
    return std::make_unique<TerseReport>(std::move(sink), settings);
}

}  // namespace tavu::test
