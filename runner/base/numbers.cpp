/*
 * Digit loops turn decimal text into integers and back, with no locale involved.
 * parse_decimal_seconds hands the part before the point to parse_unsigned, so the sign, an empty
 * whole part and the range are judged there, and it reads only the fraction itself. DecimalText
 * goes the other way.
 */
#include "base/numbers.hpp"

namespace tavu::test {

Result<std::uint64_t, std::string> parse_unsigned(std::string_view text, std::uint64_t max) {
    if (text.empty()) return Err(std::string("cannot parse integer from empty string"));
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return Err(std::string("invalid digit found in string"));
    for (const char c : digits) {
        if (c < '0' || c > '9') return Err(std::string("invalid digit found in string"));
    }
    std::uint64_t value = 0;
    for (const char c : digits) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Compared before multiplying, since value * 10 + digit could wrap. With max 255 and value
        // 25, digit 5 is taken (25 > 250 / 10 is false) and digit 6 is refused (249 / 10 is 24).
        if (value > (max - digit) / 10) return Err(std::string("number too large to fit in target type"));
        value = value * 10 + digit;
    }
    return value;
}

Result<std::uint64_t, std::string> parse_decimal_seconds(std::string_view text, std::uint64_t max_seconds) {
    constexpr std::uint64_t NANOS_PER_SECOND = 1'000'000'000;
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    auto seconds = parse_unsigned(whole, max_seconds);
    if (!seconds) return seconds;
    std::uint64_t nanos = 0;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty()) return Err(std::string("invalid digit found in string"));
        std::uint64_t scale = NANOS_PER_SECOND;
        for (const char c : fraction) {
            if (c < '0' || c > '9') return Err(std::string("invalid digit found in string"));
            // After nine digits scale is 0, so further ones are still checked but add nothing.
            // "1.25" adds 200,000,000 and then 50,000,000.
            scale /= 10;
            nanos += static_cast<std::uint64_t>(c - '0') * scale;
        }
    }
    return *seconds * NANOS_PER_SECOND + nanos;
}

DecimalText::DecimalText(std::uint64_t value) noexcept {
    do {
        // Filled from the back, because the lowest digit comes out first.
        digits_[--start_] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
}

}  // namespace tavu::test
