// The options the runner understands, in the order they are matched, checked for duplicates and
// shown on the help screen.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tavu::test {

enum class OptionId {
    IncludeIgnored,
    Ignored,
    ForceRunInProcess,
    ExcludeShouldPanic,
    Test,
    Bench,
    List,
    FailFast,
    Help,
    Logfile,
    NoCapture,
    TestThreads,
    Skip,
    Quiet,
    Exact,
    Color,
    Format,
    ShowOutput,
    Unstable,
    ReportTime,
    EnsureTime,
    Shuffle,
    ShuffleSeed,
    NoCaptureHidden,
};

enum class OptionKind {
    Flag,        // takes no value
    Value,       // takes exactly one value, at most once
    Repeatable,  // takes one value per occurrence, any number of times
};

struct OptionEntry {
    OptionId id;
    char short_name;             // '\0' when there is none
    std::string_view long_name;  // empty when there is none
    std::string_view hint;       // shown after the name of an option that takes a value
    OptionKind kind;
    bool unstable;                 // needs "-Z unstable-options"
    bool hidden;                   // never shown on the help screen
    std::string_view description;  // may span lines; the help screen re-flows it
};

inline constexpr std::size_t OPTION_COUNT = 24;

// Every option, in table order; the entry at index i has the OptionId of value i.
const std::array<OptionEntry, OPTION_COUNT>& option_table();

const OptionEntry& option_entry(OptionId id);

std::optional<OptionId> find_long_option(std::string_view name);
std::optional<OptionId> find_short_option(char letter);

// The name that messages give an option: its long name, or its letter when it has none.
std::string_view option_display_name(OptionId id);

}  // namespace tavu::test
