// The one-line text of a measured benchmark, shared by the human-readable reports.
#pragma once

#include <string>

#include "records/test_outcome.hpp"

namespace tavu::test {

// `x` (non-negative) with commas between thousands groups and exactly two decimals: 1,234,567.89.
std::string group_thousands(double x);

// "{median:>14} ns/iter (+/- {max - min})", then " = {} MB/s" when a throughput was measured.
std::string format_bench_summary(const BenchSummary& summary);

}  // namespace tavu::test
