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

#include "tavu/base/result.hpp"
#include "tavu/options/run_options.hpp"
#include "tavu/records/test_records.hpp"
#include "tavu/selection/siphash.hpp"

namespace tavu::test {

// Applies the filters, skip filters, must-panic exclusion and ignored mode; keeps the table order.
std::vector<TestCase> select_tests(const RunOptions& options, std::vector<TestCase> tests);

// Gives every benchmark body its run-once test form; names and order stay.
std::vector<TestCase> benchmarks_as_tests(std::vector<TestCase> tests);

}  // namespace tavu::test
