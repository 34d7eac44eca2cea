// The single record that steers a run, built once from the command line and the environment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/time_limits.hpp"

namespace tavu::test {

enum class IgnoredMode { RespectIgnore, IncludeIgnored, OnlyIgnored };
enum class ColorChoice { Auto, Always, Never };
enum class ReportFormat { Pretty, Terse, Json, Junit };

// One of `total` parts of the selected tests that a run keeps, so that several machines share a run.
struct TestShard {
    std::uint64_t index = 0;  // below total
    std::uint64_t total = 1;
    bool operator==(const TestShard&) const = default;
};

struct RunOptions {
    bool list_only = false;
    std::vector<std::string> filters;
    bool exact_match = false;
    std::vector<std::string> skip_filters;
    IgnoredMode ignored_mode = IgnoredMode::RespectIgnore;
    bool exclude_must_panic = false;
    // Recorded for callers that read the options; tests always run inside this process here.
    bool force_in_process = false;
    bool benchmark_mode = false;
    bool tests_enabled = true;
    std::optional<std::string> log_file;
    bool no_capture = false;
    ColorChoice color = ColorChoice::Auto;
    ReportFormat format = ReportFormat::Pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> thread_count;  // never 0
    std::optional<TimeReporting> time_reporting;
    bool fail_fast = false;
    bool show_output = false;
    // Runs only: a listing shows every selected test.
    std::optional<TestShard> shard;
    bool operator==(const RunOptions&) const = default;
};

}  // namespace tavu::test
