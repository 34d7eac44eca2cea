// Sides measured in a fresh copy of this program, one per round: the benchmark starts itself again
// with SIDE_FLAG and the side's name, the copy runs that scenario alone and prints its figure as one
// line, and the benchmark reads it back. What differs between processes (the heap, the thread-stack
// cache, the address-space layout, where the virtual machine places them) then differs between
// rounds, and shows in a target's spread instead of in the next run's median.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "figure.hpp"
#include "runner/tests/support/program_run.hpp"

namespace tavu::test::bench {

constexpr std::string_view SIDE_FLAG = "--side";

// What a copy installs before its scenario runs.
enum class Hooks {
    Runner,  // the runner's, as a test program's run installs them (crash reports, output dispatch, capture)
    None,    // nothing: a bare loop's threads are created as a bare program's are, not through the runner's wrapper
};

// A scenario of this program's own, found by the name of the side that measures it.
struct NamedScenario {
    std::string_view name;
    Figure (*run)();
    Hooks hooks = Hooks::Runner;
};

// A figure as the line a copy prints: "43.5 us/test processor 40.125\n", "2.5 MiB\n", each number in
// the fewest digits that read back as the same double.
std::string figure_record(const Figure& figure);
// The figure of a record; none for anything else, a number that is not finite included.
std::optional<Figure> figure_from_record(std::string_view record);

// In the copy: runs the scenario named `name` from `scenarios` with the hooks it names installed and
// its standard output going nowhere, then writes its record to the standard output it was started
// with. Gives the exit status: 0, or 2 (with a line on standard error) for a name with no scenario.
int run_side_here(std::string_view name, std::span<const NamedScenario> scenarios);

// The figure a finished copy printed, or what went wrong: it did not exit with 0, or printed
// something other than one record.
Result<Figure, std::string> figure_of_copy(const testing::ProgramRun& run);

// Measures the side `name` in a fresh copy of this program (/proc/self/exe).
Result<Figure, std::string> measure_in_fresh_process(std::string_view name);

}  // namespace tavu::test::bench
