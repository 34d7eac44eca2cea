// What a report writer is told about the run when it is made.
#pragma once

#include <cstddef>
#include <optional>

#include "records/time_limits.hpp"

namespace tavu::test {

// Colour is not a setting: it comes with the sink.
struct ReportSettings {
    std::size_t name_width = 0;
    bool multithreaded = false;
    std::optional<TimeReporting> time_reporting;
};

}  // namespace tavu::test
