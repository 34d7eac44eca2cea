// Unsigned decimal numbers as the command line and the environment give them.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "tavu/base/result.hpp"

namespace tavu::test {

// An optional leading '+', then one or more digits and nothing else, at most `max`.
// The error is the text that option messages quote: "cannot parse integer from empty string",
// "invalid digit found in string" or "number too large to fit in target type".
Result<std::uint64_t, std::string> parse_unsigned(std::string_view text,
                                                  std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

}  // namespace tavu::test
