// Runs a program as a child process and collects what it wrote, how it ended and what it cost: the
// one launcher of the tests and the benchmark.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavu::test::testing {

struct ProgramRun {
    std::string out;  // standard output
    std::string err;  // standard error
    int wait_status = 0;
    double wall_seconds = 0;       // from start to its end
    double processor_seconds = 0;  // user and system time of the program and its waited-for children

    bool exited() const;
    int exit_code() const;
    bool killed_by(int signal) const;
};

struct ProgramLaunch {
    std::string path;
    std::vector<std::string> args;                               // after the program name
    std::optional<std::string> program_name = std::nullopt;      // argv[0]; the path when absent
    std::map<std::string, std::optional<std::string>> env = {};  // set (value) or unset (nullopt) on top of ours
    bool close_stdout = false;                                   // start with standard output a pipe already closed
    bool stdout_is_terminal = false;  // standard output a pseudo-terminal (its \n become \r\n)
    std::optional<std::string> working_directory = std::nullopt;  // ours when absent
    // Called with the program's pid and its standard error so far whenever more of it arrives: a
    // test that signals the program once it has told something.
    std::function<void(pid_t pid, const std::string& err)> on_error_output = nullptr;
};

ProgramRun run_program(const ProgramLaunch& launch);

}  // namespace tavu::test::testing
