// The command line and the environment, read once into RunOptions (or help, or an error text).
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "options/run_options.hpp"

namespace tavu::test {

// What parse_command_line gives: the help screen was shown, an error text, or the options.
struct HelpShown {
    bool operator==(const HelpShown&) const = default;
};
struct CommandLineError {
    std::string text;
    bool operator==(const CommandLineError&) const = default;
};
using ParseOutcome = std::variant<HelpShown, CommandLineError, RunOptions>;

ParseOutcome parse_command_line(const std::vector<std::string>& args);

}  // namespace tavu::test
