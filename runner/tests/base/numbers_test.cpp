/*
 * Checks the conversion between numbers and decimal text in both directions. Tables of input drive
 * the two parsers, for unsigned integers and for seconds with a fraction, and each row holds
 * either the wanted value or the exact error text. The last test writes numbers with DecimalText
 * and feeds the result back to parse_unsigned, so the two must agree on the format.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/numbers.hpp"

namespace tavu::test {
namespace {

// The parsers' errors are compared with these texts word for word, so a change of wording there
// has to be made here too.
constexpr const char* EMPTY = "cannot parse integer from empty string";
constexpr const char* INVALID = "invalid digit found in string";
constexpr const char* TOO_LARGE = "number too large to fit in target type";

TEST(NumbersTest, ParsesUnsignedDecimalsWithTheThreeErrorTexts) {
    struct Case {
        std::string text;
        std::uint64_t max;
        // nullopt means that parsing must fail with `error`; otherwise `error` is not looked at.
        std::optional<std::uint64_t> value;
        std::string error;
    };
    constexpr std::uint64_t U64 = 18446744073709551615u;
    // A bad character outranks overflow: twenty nines are too large, but with an x behind them
    // they are invalid, so the scan has to go on after the limit is passed. Leading zeros do not
    // count towards the size, and a single plus sign is allowed if a digit follows.
    const Case cases[] = {
        {"0", U64, 0, ""},
        {"+0", U64, 0, ""},
        {"+4", U64, 4, ""},
        {"0042", U64, 42, ""},
        {"18446744073709551615", U64, U64, ""},
        {"+000018446744073709551615", U64, U64, ""},
        {"18446744073709551616", U64, std::nullopt, TOO_LARGE},
        {"99999999999999999999", U64, std::nullopt, TOO_LARGE},
        {"", U64, std::nullopt, EMPTY},
        {"+", U64, std::nullopt, INVALID},
        {"-", U64, std::nullopt, INVALID},
        {"-1", U64, std::nullopt, INVALID},
        {"++1", U64, std::nullopt, INVALID},
        {" 1", U64, std::nullopt, INVALID},
        {"1 ", U64, std::nullopt, INVALID},
        {"1_000", U64, std::nullopt, INVALID},
        {"0x10", U64, std::nullopt, INVALID},
        {"\xd9\xa3", U64, std::nullopt, INVALID},  // a digit, but not 0 to 9
        {"99999999999999999999x", U64, std::nullopt, INVALID},
        {"255", 255, 255, ""},
        {"256", 255, std::nullopt, TOO_LARGE},
        {"2550", 255, std::nullopt, TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_unsigned(c.text, c.max);
        // Has to be an ASSERT: below, the value or the error is read according to what the row
        // expects.
        ASSERT_EQ(parsed.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(*parsed, *c.value);
        } else {
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

TEST(NumbersTest, ParsesDecimalSecondsToNanoseconds) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> nanos;
        std::string error;
    };
    // The part before the point decides first: ".5" counts as empty, whereas "2." has a whole part
    // but lacks decimals and is invalid. Decimals are scaled to nine places, so "0.5" gives
    // 500000000.
    const Case cases[] = {
        {"2", 2'000'000'000, ""},
        {"+0.5", 500'000'000, ""},
        {"1.000000001", 1'000'000'001, ""},
        {"0.0000000019", 1, ""},  // past the ninth decimal: dropped
        {"1000000000", 1'000'000'000'000'000'000, ""},
        {"1000000001", std::nullopt, TOO_LARGE},
        {"", std::nullopt, EMPTY},
        {".5", std::nullopt, EMPTY},
        {"2.", std::nullopt, INVALID},
        {"2.5s", std::nullopt, INVALID},
        {"1e3", std::nullopt, INVALID},
        {"2,5", std::nullopt, INVALID},
        {"-1", std::nullopt, INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The limit is in whole seconds. At 1000000000 the result is 10^18 nanoseconds, which
        // still fits in 64 bits.
        const auto parsed = parse_decimal_seconds(c.text, 1'000'000'000);
        ASSERT_EQ(parsed.has_value(), c.nanos.has_value());
        if (c.nanos) {
            EXPECT_EQ(*parsed, *c.nanos);
        } else {
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

TEST(DecimalText, WritesEveryDigitAndReadsBack) {
    // Zero must give one digit rather than none, 10 and 101 must keep their zeros, and the largest
    // value needs all 20 digits.
    const std::pair<std::uint64_t, std::string_view> cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {101, "101"}, {18446744073709551615u, "18446744073709551615"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(DecimalText(value).view(), text);
        // Called without a limit, parse_unsigned has to accept the whole 64-bit range for the last
        // row to read back.
        EXPECT_EQ(*parse_unsigned(DecimalText(value).view()), value);
    }
}

}  // namespace
}  // namespace tavu::test
