// Captured output is raw bytes; reports show it as UTF-8 with invalid sequences replaced.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

// `bytes` decoded as UTF-8, every invalid sequence replaced by U+FFFD (maximal subparts, as the
// Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

}  // namespace tavu::test
