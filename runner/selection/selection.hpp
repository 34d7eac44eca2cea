// Which table entries take part in a run or a listing, what becomes of benchmarks outside benchmark
// mode, and the order in which the tests start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "options/run_options.hpp"
#include "records/test_case.hpp"
#include "selection/siphash.hpp"

namespace tavu::test {

// Applies the filters, skip filters, must-panic exclusion and ignored mode; keeps the table order.
std::vector<TestCase> select_tests(const RunOptions& options, std::vector<TestCase> tests);

// Keeps the entries of `shard`: entry i of the selection belongs to shard i modulo the total, so the
// shards are disjoint, together hold the whole selection, differ in size by at most one, and a test's
// shard depends on the selection alone.
std::vector<TestCase> select_shard(std::vector<TestCase> selected, const TestShard& shard);

// Gives every benchmark body its run-once test form; names and order stay.
std::vector<TestCase> benchmarks_as_tests(std::vector<TestCase> tests);

}  // namespace tavu::test
