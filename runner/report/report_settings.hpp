// What a report writer or a view of the run is told about the run when it is made.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "records/time_limits.hpp"

namespace tavu::test {

// Colour is not a setting: it comes with the sink.
struct ReportSettings {
    std::size_t name_width = 0;
    bool multithreaded = false;
    std::optional<TimeReporting> time_reporting;
};

// Views of a run that only a file gives: a page for people, a trace for trace viewers. Both show
// when each test ran, by the monotonic clock as the events reach them.
enum class RunView { Html, Trace };

// The program a run's views name.
struct RunIdentity {
    std::string program_name;
    std::vector<std::string> command_line;  // every process argument, the program first
};

}  // namespace tavu::test
