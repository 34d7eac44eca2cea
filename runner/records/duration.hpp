// Spans of time as the reports show them: a test's execution time and a run's.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace tavu::test {

// A non-negative span of time: whole seconds and nanoseconds (0 to 999,999,999).
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;

    static Duration from_nanos(std::uint64_t nanos);
    static Duration from_millis(std::uint64_t millis);
    static Duration from_signed_nanos(std::int64_t nanos);  // a span measured by a clock: negative becomes zero
    // secs + nanos / 1e9 in double precision.
    double as_seconds() const;
    auto operator<=>(const Duration&) const = default;
};

// Execution time of one test; shown as seconds with three decimals ("0.125s").
struct ExecTime {
    Duration duration;
    auto operator<=>(const ExecTime&) const = default;
};
std::string to_string(ExecTime time);

// Elapsed time of a whole run; shown as seconds with two decimals ("1.50s").
struct RunExecTime {
    Duration duration;
    auto operator<=>(const RunExecTime&) const = default;
};
std::string to_string(RunExecTime time);

}  // namespace tavu::test
