// Runs a program of the project as a child process and collects what it wrote and how it ended.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavu::test::testing {

struct ProgramRun {
    std::string out;  // standard output
    std::string err;  // standard error
    int wait_status = 0;

    bool exited() const;
    int exit_code() const;
    bool killed_by(int signal) const;
};

struct ProgramLaunch {
    std::string path;
    std::vector<std::string> args;                          // after the program name
    std::optional<std::string> program_name;                // argv[0]; the path when absent
    std::map<std::string, std::optional<std::string>> env;  // set (value) or unset (nullopt) on top of ours
    bool close_stdout = false;                              // start with standard output a pipe already closed
    bool stdout_is_terminal = false;                        // standard output a pseudo-terminal (its \n become \r\n)
    std::optional<std::string> working_directory = std::nullopt;  // ours when absent
};

ProgramRun run_program(const ProgramLaunch& launch);

// Masks what varies between runs: thread ids in panic reports and "has overflowed" lines, run and
// test times in every report format.
std::string mask_variable_parts(std::string text);

// Everything observable of one run, as golden files hold it: how it ended, then its standard
// output and standard error with the variable parts masked.
std::string observed_run(const ProgramRun& run);

}  // namespace tavu::test::testing
