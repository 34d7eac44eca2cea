#include "console/console_run.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/console_events.hpp"
#include "console/log_file.hpp"
#include "console/name_width.hpp"
#include "execution/run_events.hpp"
#include "execution/run_guard.hpp"
#include "execution/run_loop.hpp"
#include "failure/panic.hpp"
#include "failure/process_exit.hpp"
#include "options/color_choice.hpp"
#include "options/thread_count.hpp"
#include "output/runner_streams.hpp"
#include "records/clock_span.hpp"
#include "report/report_factory.hpp"
#include "report/terminal_colors.hpp"
#include "supervision/run_watch.hpp"
#include "supervision/stop_signals.hpp"
#include "supervision/supervisor.hpp"

namespace tavu::test {
namespace {

// A build system's file of early ends goes once the run ended by itself.
void remove_premature_exit_file(const SurvivalSettings& survival) {
    if (survival.premature_exit_file) std::remove(survival.premature_exit_file->c_str());
}

}  // namespace

std::optional<TerminalColors> report_colors(const RunOptions& options) {
    const char* term = std::getenv("TERM");
    // The database is read only when colour is on: the lookup costs start-up time.
    if (term == nullptr || !color_enabled(options)) return std::nullopt;
    return read_terminal_colors(term);
}

void exit_with_io_error(const IoError& error) {
    std::fflush(real_stderr());
    detail::write_runner_stderr("error: io error when listing tests: " + io_error_text(error) + "\n");
    exit_process(EXIT_FAILURE_STATUS);
}

RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink,
                      const RunFiles& files, const SurvivalSettings& survival) {
    const std::size_t width = name_width(tests);
    const std::size_t threads = options.thread_count ? *options.thread_count : default_thread_count();

    ReportSettings settings;
    settings.name_width = width;
    settings.multithreaded = threads > 1;
    settings.time_reporting = options.time_reporting;
    ConsoleSink& console = *sink;  // owned by the writer, which lives to the end of the run
    std::unique_ptr<ReportWriter> writer = make_run_writer(options.format, std::move(sink), settings);

    ConsoleRunState state;
    state.show_output = options.show_output;
    std::optional<LogFile> log;
    if (auto opened = open_log_file(options.log_file, log); !opened) return Err<IoError>{std::move(opened).error()};
    for (const auto& touched_at_start : {files.shard_status, survival.premature_exit_file}) {
        if (!touched_at_start) continue;
        if (auto touched = touch_file(*touched_at_start); !touched) return Err<IoError>{std::move(touched).error()};
    }
    auto reports = OpenReportFiles::open(files, settings);
    if (!reports) return Err<IoError>{std::move(reports).error()};
    writer = reports->beside(std::move(writer));

    const auto started = std::chrono::steady_clock::now();
    ConsoleEvents events(*writer, state, log ? &*log : nullptr);
    // The loop gets the count resolved here, so the processors are counted once per run.
    RunOptions run_options = options;
    run_options.thread_count = threads;
    RunGuard guard;
    RunLoopConfig loop_config;
    loop_config.send_report = [&console] { return console.send_held(); };
    loop_config.retries = survival.retries;
    loop_config.guard = &guard;

    // The summary and the report files, once the loop is done (or was ended); `ended_early`: some
    // selected tests were never reported.
    const auto complete = [&](bool ended_early) -> RunFinish {
        state.run_time = RunExecTime{duration_of(std::chrono::steady_clock::now() - started)};
        const std::uint64_t reported = state.passed + state.failed + state.ignored + state.measured;
        if (!ended_early && !options.fail_fast && reported != state.total) {
            panic(format("internal error: {} results reported for a run of {} tests", reported, state.total));
        }
        RunFinish finished = writer->on_run_finish(state);
        if (!finished) return finished;
        if (auto sent = console.send_held(); !sent) return Err<IoError>{std::move(sent).error()};
        if (auto committed = reports->commit_all(); !committed) return Err<IoError>{std::move(committed).error()};
        return finished;
    };
    // A run ended where it stood, its results reported: on the watching thread, for good.
    const auto end_ended_run = [&](std::optional<int> stop_signal, IoStatus reported) {
        RunFinish finished = reported ? complete(true) : RunFinish(Err<IoError>{std::move(reported).error()});
        if (!finished) exit_with_io_error(finished.error());
        if (stop_signal) end_by_signal(*stop_signal);
        remove_premature_exit_file(survival);
        exit_process(EXIT_FAILURE_STATUS);
    };

    // A run that ended by itself; a stop signal that came meanwhile, even while the reports were
    // completed, ends the process all the same.
    const auto conclude = [&](RunFinish finished, std::optional<int> stop_signal) {
        if (stop_signal) {
            if (!finished) exit_with_io_error(finished.error());
            end_by_signal(*stop_signal);
        }
        if (finished) remove_premature_exit_file(survival);
        return finished;
    };

    const StopSignals signals;
    if (survival.supervise) {
        // Nothing runs in this process: the supervisor sees the stop signals and the time limits itself.
        const SupervisorConfig supervision{loop_config.send_report, survival, signals.fd()};
        auto ended = supervise_run(run_options, std::move(tests), std::ref(events), supervision);
        if (!ended) return Err<IoError>{std::move(ended).error()};
        return conclude(complete(ended->ended_early), ended->stop_signal);
    }
    guard.hold();
    RunWatch watch(guard, signals, RunWatchSettings{survival.test_time_limit, survival.run_time_limit}, end_ended_run);
    IoStatus ran = execute_run(run_options, std::move(tests), std::ref(events), loop_config);
    RunFinish finished = ran ? complete(false) : RunFinish(Err<IoError>{std::move(ran).error()});
    guard.release();
    return conclude(std::move(finished), watch.stop());
}

}  // namespace tavu::test
