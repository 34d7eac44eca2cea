// External programs measured from outside, the way a CI job or a build pays for them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "figure.hpp"

namespace tavu::test::bench {

struct Command {
    std::vector<std::string> argv;  // argv[0] is the program's path
    // "NAME=VALUE" entries on top of this process's environment; each replaces a variable of that name.
    std::vector<std::string> env = {};
    // Runs per figure, which is their mean: a run of a few milliseconds is at the mercy of a single
    // scheduler tick, a batch of them is not.
    int runs = 1;
    // Called before each figure's runs and not timed (removing a build's outputs, for instance).
    std::function<void()> before = {};
    // The status every run must exit with: a run whose test fails on purpose ends with 101.
    int exit_status = 0;
};

// Runs a step that is not timed (preparing a build, for instance); ends this program when it fails.
void run_step(const std::vector<std::string>& argv);

// Runs the command `runs` times through the tests' launcher (its standard output and error read
// through pipes to the end) and gives the wall-clock and processor time (user + system of the
// child, as wait4 reports it) per run. A run that does not exit with its status ends this program.
Figure measure_command(const Command& command);

}  // namespace tavu::test::bench
