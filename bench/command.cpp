#include "command.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string_view>

extern "C" char** environ;

namespace tavu::test::bench {
namespace {

struct RunTime {
    double wall_seconds;
    double processor_seconds;
};

double seconds_of(const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Ours without the variables `extra` sets, then `extra`: a program's lookup may take the first of two.
std::vector<char*> environment_with(const std::vector<std::string>& extra) {
    std::vector<char*> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const std::string& added : extra) replaced = replaced || name_of(*entry) == name_of(added);
        if (!replaced) entries.push_back(*entry);
    }
    for (const std::string& added : extra) entries.push_back(const_cast<char*>(added.c_str()));
    entries.push_back(nullptr);
    return entries;
}

[[noreturn]] void give_up(const Command& command, std::string_view what) {
    std::cerr << command.argv[0] << ": " << what << "\n";
    std::exit(1);
}

RunTime run_once(const Command& command, char* const* argv, char* const* envp) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) give_up(command, "no pipe for its output");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) give_up(command, "cannot be started");
    char buffer[65536];
    while (read(pipe_ends[0], buffer, sizeof buffer) > 0) {
    }
    close(pipe_ends[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) give_up(command, "cannot be waited for");
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) give_up(command, "did not exit with 0");
    return RunTime{wall, seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

}  // namespace

Figure measure_command(const Command& command) {
    if (command.argv.empty() || command.runs < 1) {
        std::cerr << "a command needs a program and a run at least\n";
        std::exit(1);
    }
    std::vector<char*> argv;
    for (const std::string& arg : command.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<char*> envp = environment_with(command.env);
    if (command.before) command.before();
    RunTime total{0, 0};
    for (int run = 0; run < command.runs; ++run) {
        const RunTime time = run_once(command, argv.data(), envp.data());
        total.wall_seconds += time.wall_seconds;
        total.processor_seconds += time.processor_seconds;
    }
    const double millis_per_run = 1e3 / double(command.runs);
    return Figure{total.wall_seconds * millis_per_run, Unit::MillisPerRun, total.processor_seconds * millis_per_run};
}

}  // namespace tavu::test::bench
