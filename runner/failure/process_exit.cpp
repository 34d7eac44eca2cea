#include "failure/process_exit.hpp"

#include "capture/capture.hpp"

#include <unistd.h>
#include <csignal>
#include <cstdio>
#include "output/runner_streams.hpp"

namespace tavu::test {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

// Runs before main: keeps the argument vector for the runner, and makes a write to a closed pipe
// an error the report can show instead of a silent death by signal.
void on_process_start(int argc, char** argv, char**) {
    g_argc = argc;
    g_argv = argv;
    std::signal(SIGPIPE, SIG_IGN);
}

[[gnu::used, gnu::section(".init_array")]] void (*const process_start_entry)(int, char**, char**) = on_process_start;

}  // namespace

void flush_standard_streams() {
    // The dispatching streams pass through to the real ones, so those are flushed last.
    std::fflush(nullptr);
    std::fflush(real_stdout());
    std::fflush(real_stderr());
    std::fflush(report_stdout());
}

void exit_process(int status) {
    flush_standard_streams();
    ::_exit(status);
}

std::vector<std::string> process_arguments() {
    std::vector<std::string> args;
    for (int i = 0; i < g_argc && g_argv != nullptr && g_argv[i] != nullptr; ++i) args.emplace_back(g_argv[i]);
    return args;
}

}  // namespace tavu::test
