// The first stage of reading the command line: which options were given, with which values, and
// which arguments are free. Meaning and validity of the values come later.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "options/option_table.hpp"

namespace tavu::test {

struct MatchedArguments {
    std::vector<std::string> free_arguments;
    // One entry per occurrence of each option, indexed by OptionId; flags record empty values.
    std::array<std::vector<std::string>, OPTION_COUNT> occurrences;

    bool given(OptionId id) const { return !occurrences[static_cast<std::size_t>(id)].empty(); }
    const std::vector<std::string>& values(OptionId id) const { return occurrences[static_cast<std::size_t>(id)]; }
    // The value of an option that was given (at most once, as matching ensures), if it was.
    std::optional<std::string> value(OptionId id) const {
        if (!given(id)) return std::nullopt;
        return values(id).front();
    }
};

// Classifies `arguments` (the program name already removed) from left to right. The error is the
// first syntax failure in argument order, else the first option given twice in table order.
Result<MatchedArguments, std::string> match_arguments(std::span<const std::string> arguments);

}  // namespace tavu::test
