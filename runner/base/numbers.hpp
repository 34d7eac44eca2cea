// Unsigned decimal numbers: read as the command line and the environment give them, and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace tavu::test {

// An optional leading '+', then one or more digits and nothing else, at most `max`.
// The error is the text that option messages quote: "cannot parse integer from empty string",
// "invalid digit found in string" or "number too large to fit in target type".
Result<std::uint64_t, std::string> parse_unsigned(std::string_view text,
                                                  std::uint64_t max = std::numeric_limits<std::uint64_t>::max());

// A decimal number of seconds, "2", "0.5" or "+1.25" (digits on both sides of the point), as a count
// of nanoseconds: digits past the ninth decimal are dropped, and at most `max_seconds` whole seconds.
// The error is a short reason ("invalid digit found in string", ...).
Result<std::uint64_t, std::string> parse_decimal_seconds(std::string_view text, std::uint64_t max_seconds);

// The decimal digits of `value`, made in place: no allocation, no locale, safe in a signal handler.
// Every integer the runner writes into a report, a crash text or a file goes through here.
class DecimalText {
public:
    explicit DecimalText(std::uint64_t value) noexcept;
    std::string_view view() const noexcept { return {digits_ + start_, sizeof digits_ - start_}; }

private:
    char digits_[20];  // the largest u64 has 20 digits
    std::size_t start_ = sizeof digits_;
};

}  // namespace tavu::test
