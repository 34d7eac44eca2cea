// What a run will run: the selected entries, numbered, and the order of its tests and benchmarks.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "options/run_options.hpp"
#include "records/test_case.hpp"

namespace tavu::test {

struct RunPlan {
    std::vector<TestCase> selected;         // position == test_index
    std::vector<std::uint64_t> tests;       // in run order: shuffled when a seed is in effect
    std::vector<std::uint64_t> benchmarks;  // in selection order, after the tests (benchmark mode only)
    std::uint64_t filtered_out = 0;
    std::optional<std::uint64_t> shuffle_seed;
};

// Selects (filters, shard, benchmarks run as tests), numbers and orders the table's entries, as
// the run's FilteredOut and RunStart events then tell. Reads the clock for a shuffle seed of its own.
RunPlan plan_run(const RunOptions& options, std::vector<TestCase> table);

}  // namespace tavu::test
