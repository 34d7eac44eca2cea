#include "console/console_run.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/console_events.hpp"
#include "console/log_file.hpp"
#include "console/name_width.hpp"
#include "execution/run_events.hpp"
#include "execution/run_loop.hpp"
#include "failure/panic.hpp"
#include "options/color_choice.hpp"
#include "options/thread_count.hpp"
#include "report/report_factory.hpp"
#include "report/terminal_colors.hpp"

namespace tavu::test {

std::optional<TerminalColors> report_colors(const RunOptions& options) {
    const char* term = std::getenv("TERM");
    // The database is read only when colour is on: the lookup costs start-up time.
    if (term == nullptr || !color_enabled(options)) return std::nullopt;
    return read_terminal_colors(term);
}

RunFinish run_console(const RunOptions& options, std::vector<TestCase> tests, std::unique_ptr<ConsoleSink> sink,
                      const RunFiles& files) {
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
    if (files.shard_status) {
        if (auto touched = touch_file(*files.shard_status); !touched) return Err<IoError>{std::move(touched).error()};
    }
    auto reports = OpenReportFiles::open(files, settings);
    if (!reports) return Err<IoError>{std::move(reports).error()};
    writer = reports->beside(std::move(writer));

    const auto started = std::chrono::steady_clock::now();
    ConsoleEvents events(*writer, state, log ? &*log : nullptr);
    // The loop gets the count resolved here, so the processors are counted once per run.
    RunOptions run_options = options;
    run_options.thread_count = threads;
    RunLoopConfig loop_config;
    loop_config.send_report = [&console] { return console.send_held(); };
    if (auto status = execute_run(run_options, std::move(tests), std::ref(events), loop_config); !status) {
        return Err<IoError>{std::move(status).error()};
    }
    state.run_time = RunExecTime{
        Duration::from_signed_nanos(std::chrono::nanoseconds(std::chrono::steady_clock::now() - started).count())};

    if (!options.fail_fast && state.passed + state.failed + state.ignored + state.measured != state.total) {
        panic(format("internal error: {} results reported for a run of {} tests",
                     state.passed + state.failed + state.ignored + state.measured, state.total));
    }
    RunFinish finished = writer->on_run_finish(state);
    if (!finished) return finished;
    if (auto sent = console.send_held(); !sent) return Err<IoError>{std::move(sent).error()};
    if (auto committed = reports->commit_all(); !committed) return Err<IoError>{std::move(committed).error()};
    return finished;
}

}  // namespace tavu::test
