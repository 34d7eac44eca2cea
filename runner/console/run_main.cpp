#include "console/run_main.hpp"

#include <cstdio>
#include <string>

#include "base/utf8.hpp"
#include "capture/capture.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/thread_hooks.hpp"
#include "console/console_run.hpp"
#include "console/list_console.hpp"
#include "failure/crash_signals.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "failure/panic_report.hpp"
#include "failure/process_exit.hpp"
#include "failure/running_tests.hpp"
#include "options/command_line.hpp"
#include "options/environment.hpp"
#include "output/runner_streams.hpp"
#include "records/quoted_text.hpp"
#include "supervision/survival_settings.hpp"
#include "supervision/worker.hpp"

namespace tavu::test {
namespace {

void write_stderr(const std::string& text) {
    std::fflush(real_stderr());
    detail::write_runner_stderr(text);
}

// The arguments as text; one that is not valid UTF-8 is an unrecoverable failure.
std::vector<std::string> checked_arguments() {
    std::vector<std::string> args = process_arguments();
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (!is_valid_utf8(args[i])) {
            panic(format("process argument {} is not valid UTF-8: {}", i, quoted_text(utf8_lossy(args[i]))));
        }
    }
    return args;
}

}  // namespace

void run_main(const std::vector<std::string>& args, std::vector<TestCase> tests) {
    const ParseOutcome parsed = parse_command_line(args);
    if (const auto* help = std::get_if<HelpRequested>(&parsed)) {
        // The process ends normally either way, so a failed write changes nothing.
        standard_output_sink()->write_whole(help->screen);
        return;
    }
    if (const auto* error = std::get_if<CommandLineError>(&parsed)) {
        write_stderr("error: " + error->text + "\n");
        exit_process(EXIT_FAILURE_STATUS);
    }
    const RunOptions& options = std::get<RunOptions>(parsed);
    // A supervised run's worker runs what its supervisor gives it and reports nothing itself.
    const std::optional<std::string> worker = environment_text(ENV_WORKER);
    const std::optional<WorkerChannel> channel = worker ? parse_worker_channel(*worker) : std::nullopt;
    // Best effort, like any warning; a worker's supervisor gave them already.
    if (!channel) {
        for (const std::string& warning : command_line_warnings(options)) write_stderr(warning);
    }

    if (options.list_only) {
        if (auto status = list_console(options, std::move(tests), standard_output_sink()); !status) {
            exit_with_io_error(status.error());
        }
        return;
    }

    const SurvivalSettings survival = channel ? SurvivalSettings{} : read_survival_settings();
    keep_original_output();
    if (!options.no_capture) {
        install_output_dispatch();
        install_capture_hooks();
        // With capture on, an abort that no panic announced still hands the test's output on first.
        install_terminate_handler();
    }
    if (channel) {
        begin_exit_watch();
        run_worker(options, std::move(tests), *channel);
    }
    // With capture, the report goes where standard output was before any test ran. Without, it
    // shares the stream (and its buffer) that the tests print to, to stay in order with them.
    std::optional<TerminalColors> colors = report_colors(options);
    std::unique_ptr<ConsoleSink> sink =
        options.no_capture ? standard_output_sink(std::move(colors)) : report_output_sink(std::move(colors));
    begin_exit_watch();
    RunFinish finished = run_console(options, std::move(tests), std::move(sink), requested_run_files(args), survival);
    end_exit_watch();
    if (!options.no_capture) remove_capture_hooks();

    if (!finished) exit_with_io_error(finished.error());
    if (!finished.value()) exit_process(EXIT_FAILURE_STATUS);
}

void run_tests(std::vector<TestCase> tests) {
    install_crash_reports();
    // A panic of the main thread (or any exception escaping the runner) has its report on standard
    // error and ends the process with the failure status.
    const auto panicked = call_at_boundary(
        [&] {
            run_main(checked_arguments(), std::move(tests));
            return BodyResult::success();
        },
        SourceLocation::from(std::source_location::current()));
    if (panicked) exit_process(EXIT_FAILURE_STATUS);
}

void run_static_tests(const StaticTestCase* const* table, std::size_t count) {
    std::vector<TestCase> tests;
    tests.reserve(count);
    for (std::size_t i = 0; i < count; ++i) tests.push_back(to_test_case(*table[i]));
    run_tests(std::move(tests));
}

}  // namespace tavu::test
