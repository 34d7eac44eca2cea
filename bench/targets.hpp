// The runner's performance contract: every target the benchmark measures. A new target is a row in
// all_targets(): its two sides (an in-process scenario or an external command), its limit and rounds.
#pragma once

#include <vector>

#include "target.hpp"

namespace tavu::test::bench {

std::vector<Target> all_targets();

}  // namespace tavu::test::bench
