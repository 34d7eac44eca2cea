// The runner's performance contract: every target the benchmark measures. A new target is a row in
// all_targets(): its two sides (a scenario of this program's own, in scenarios(), or an external
// command), its limit and rounds.
#pragma once

#include <span>
#include <vector>

#include "fresh_process.hpp"
#include "target.hpp"

namespace tavu::test::bench {

std::vector<Target> all_targets();

// Every scenario a side of all_targets() measures in a fresh copy of this program, by that side's name.
std::span<const NamedScenario> scenarios();

}  // namespace tavu::test::bench
