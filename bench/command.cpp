/*
 * Runs external programs through the tests' launcher and turns their times into a Figure. Both
 * run_step and measure_command convert a Command with launch_of, and both end this process through
 * give_up when the program cannot be run or exits with another status than expected.
 */
#include "command.hpp"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "runner/tests/support/program_run.hpp"

namespace tavu::test::bench {
namespace {

[[noreturn]] void give_up(const Command& command, std::string_view what) {
    std::cerr << command.argv[0] << ": " << what << "\n";
    std::exit(1);
}

testing::ProgramLaunch launch_of(const Command& command) {
    testing::ProgramLaunch launch{command.argv[0], {command.argv.begin() + 1, command.argv.end()}};
    for (const std::string& entry : command.env) {
        const std::size_t equals = entry.find('=');
        // Splits at the first '=', so "A=b=c" sets A to "b=c"; an entry without one sets an empty
        // value.
        launch.env[entry.substr(0, equals)] = equals == std::string::npos ? "" : entry.substr(equals + 1);
    }
    return launch;
}

}  // namespace

void run_step(const std::vector<std::string>& argv) {
    const Command step{argv};
    testing::ProgramRun finished;
    try {
        finished = testing::run_program(launch_of(step));
    } catch (const std::exception& error) {
        give_up(step, error.what());
    }
    if (finished.exit_code() != 0) give_up(step, "did not exit with 0:\n" + finished.out + finished.err);
}

Figure measure_command(const Command& command) {
    // argv[0] is read below and the total is divided by `runs`, so neither may be missing.
    if (command.argv.empty() || command.runs < 1) {
        std::cerr << "a command needs a program and a run at least\n";
        std::exit(1);
    }
    const testing::ProgramLaunch launch = launch_of(command);
    // Called once per figure, not before each of its runs.
    if (command.before) command.before();
    double wall_seconds = 0;
    double processor_seconds = 0;
    for (int run = 0; run < command.runs; ++run) {
        testing::ProgramRun finished;
        try {
            finished = testing::run_program(launch);
        } catch (const std::exception& error) {
            give_up(command, error.what());
        }
        if (finished.exit_code() != command.exit_status) {
            give_up(command, "did not exit with " + std::to_string(command.exit_status));
        }
        wall_seconds += finished.wall_seconds;
        processor_seconds += finished.processor_seconds;
    }
    // Converts seconds to milliseconds and averages in one factor: 4 runs taking 0.2 s in total
    // give 0.2 * 250 = 50 ms.
    const double millis_per_run = 1e3 / double(command.runs);
    return Figure{wall_seconds * millis_per_run, Unit::MillisPerRun, processor_seconds * millis_per_run};
}

}  // namespace tavu::test::bench
