// When a test's time is worth a warning or counts as a failure, by kind of test.
#pragma once

#include <cstdint>

#include "records/duration.hpp"
#include "records/test_descriptor.hpp"

namespace tavu::test {

struct TimeLimits {
    Duration warn;
    Duration critical;
    bool operator==(const TimeLimits&) const = default;
};

// Present in the run options exactly when execution times are measured.
struct TimeReporting {
    bool fail_on_excess = false;
    TimeLimits unit{Duration::from_millis(50), Duration::from_millis(100)};
    TimeLimits integration{Duration::from_millis(500), Duration::from_millis(1000)};
    TimeLimits doc{Duration::from_millis(500), Duration::from_millis(1000)};
    bool operator==(const TimeReporting&) const = default;
};

// A test still running this long after its start is reported once as long-running.
inline constexpr std::uint64_t LONG_RUNNING_WARNING_SECS = 60;

// The limits that apply to a test of `kind` (Unclassified: 60 s / 120 s whatever `reporting` says).
TimeLimits limits_for(TestKind kind, const TimeReporting& reporting);
bool at_warn_level(Duration time, const TimeLimits& limits);      // time >= warn
bool at_critical_level(Duration time, const TimeLimits& limits);  // time >= critical

}  // namespace tavu::test
