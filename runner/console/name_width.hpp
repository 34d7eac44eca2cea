// The width benchmark names are padded to in the human-readable reports.
#pragma once

#include <cstddef>
#include <vector>

#include "records/test_case.hpp"

namespace tavu::test {

// The byte length of the name that pads benchmark names (see the pretty report).
std::size_t name_width(const std::vector<TestCase>& tests);

}  // namespace tavu::test
