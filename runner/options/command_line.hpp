// The command line and the environment, read once into RunOptions (or help, or an error text). The
// parser writes nothing: its caller shows the help screen, the error and the warnings.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "options/run_options.hpp"

namespace tavu::test {

// What parse_command_line gives: the help screen to show, an error text, or the options.
struct HelpRequested {
    std::string screen;
    bool operator==(const HelpRequested&) const = default;
};
struct CommandLineError {
    std::string text;
    bool operator==(const CommandLineError&) const = default;
};
using ParseOutcome = std::variant<HelpRequested, CommandLineError, RunOptions>;

ParseOutcome parse_command_line(const std::vector<std::string>& args);

// What a run or listing with `options` warns of on standard error, each text as it is written
// (without a line feed of its own).
std::vector<std::string> command_line_warnings(const RunOptions& options);

}  // namespace tavu::test
