// The one decision whether the human-readable reports colour their output.
#pragma once

#include "options/run_options.hpp"

namespace tavu::test {

// Whether the human-readable reports may colour their output.
bool color_enabled(const RunOptions& options);

}  // namespace tavu::test
