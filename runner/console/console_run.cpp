#include "tavu/console/console_run.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "tavu/console/log_file.hpp"
#include "tavu/console/log_line.hpp"
#include "tavu/console/name_width.hpp"
#include "tavu/execution/run_events.hpp"
#include "tavu/options/color_choice.hpp"
#include "tavu/options/thread_count.hpp"
#include "tavu/process/panic.hpp"
#include "tavu/report/report_factory.hpp"

namespace tavu::test {
namespace {

// The colour-capable sink only when a report may colour: the terminfo lookup costs start-up time.
std::unique_ptr<ConsoleSink> console_sink(OutputStream& out, bool may_colour) {
    const char* term = std::getenv("TERM");
    if (may_colour && term != nullptr) return make_console_sink(out, term);
    return make_plain_sink(out);
}

// Turns the run loop's events into writer calls, log lines and run-state updates.
class ConsoleEvents {
public:
    ConsoleEvents(ReportWriter& writer, ConsoleRunState& state, LogFile* log) : writer_(writer), state_(state), log_(log) {}

    IoStatus operator()(RunEvent event) {
        return std::visit(
            Overloaded{
                [&](event::FilteredOut& e) -> IoStatus {
                    state_.filtered_out = e.count;
                    return {};
                },
                [&](event::RunStart& e) -> IoStatus {
                    state_.total = e.count;
                    return writer_.on_run_start(e.count, e.shuffle_seed);
                },
                [&](event::TestStart& e) -> IoStatus { return writer_.on_test_start(e.descriptor); },
                [&](event::Timeout& e) -> IoStatus { return writer_.on_timeout(e.descriptor); },
                [&](event::Result& e) -> IoStatus { return on_result(e.completion); },
            },
            event);
    }

private:
    IoStatus on_result(TestCompletion& completion) {
        if (log_ != nullptr) {
            if (auto status = log_->write(log_line(completion)); !status) return status;
        }
        if (auto status = writer_.on_result(completion.descriptor, completion.outcome, completion.exec_time,
                                            completion.captured_output, state_);
            !status) {
            return status;
        }
        state_.record_result(completion.descriptor, completion.outcome, std::move(completion.captured_output));
        return {};
    }

    ReportWriter& writer_;
    ConsoleRunState& state_;
    LogFile* log_;
};

}  // namespace

RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, OutputStream& out) {
    const std::size_t width = name_width(tests);
    const std::size_t threads = options.thread_count ? *options.thread_count : default_thread_count();

    ReportSettings settings;
    settings.color_on = color_enabled(options);
    settings.name_width = width;
    settings.multithreaded = threads > 1;
    settings.time_reporting = options.time_reporting;
    std::unique_ptr<ReportWriter> writer =
        make_run_writer(options.format, console_sink(out, settings.color_on), settings);

    ConsoleRunState state;
    state.show_output = options.show_output;
    std::optional<LogFile> log;
    if (auto opened = open_log_file(options.log_file, log); !opened) return Err<IoError>{std::move(opened).error()};

    const auto started = std::chrono::steady_clock::now();
    ConsoleEvents events(*writer, state, log ? &*log : nullptr);
    // The loop gets the count resolved here, so the processors are counted once per run.
    RunOptions run_options = options;
    run_options.thread_count = threads;
    if (auto status = execute_run(run_options, std::move(tests), std::ref(events)); !status) {
        return Err<IoError>{std::move(status).error()};
    }
    state.run_time = RunExecTime{Duration::from_chrono(std::chrono::steady_clock::now() - started)};

    if (!options.fail_fast && state.passed + state.failed + state.ignored + state.measured != state.total) {
        panic(format("internal error: {} results reported for a run of {} tests",
                     state.passed + state.failed + state.ignored + state.measured, state.total));
    }
    return writer->on_run_finish(state);
}

}  // namespace tavu::test
