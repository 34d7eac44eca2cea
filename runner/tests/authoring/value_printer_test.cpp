// show_value: how messages show every kind of value, and how long values are cut.
#include "authoring/value_printer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <forward_list>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace printing {

// Has neither operator<< nor a printer, so its number is shown. The one-byte underlying type must
// still give the digit 2, not the character with code 2.
enum class Plain : std::uint8_t { A = 2 };
enum Unscoped { First, Second };
enum class Named { Low = 3 };
// Stands in the enum's own namespace, where argument-dependent lookup finds it from inside the
// printer.
std::ostream& operator<<(std::ostream& out, Named) { return out << "Low"; }
enum class Specialised { Up = -1 };

struct Streamed {
    int value;
};
std::ostream& operator<<(std::ostream& out, const Streamed& s) { return out << "Streamed{" << s.value << "}"; }

struct Printed {
    int value;
};

// Two 16-bit fields leave no padding, so each byte shown has a known value.
struct Bare {
    std::uint16_t a;
    std::uint16_t b;
};

// Longer than the 16 bytes that the dump of an unprintable type shows, so its output ends in an
// ellipsis.
struct Big {
    unsigned char bytes[20];
};

}  // namespace printing

// An explicit specialisation has to be declared before the first use that would instantiate the
// general template, so both stand ahead of the tests.
template <>
struct tavu::test::ValuePrinter<printing::Printed> {
    std::string operator()(const printing::Printed& p) const { return "printed " + std::to_string(p.value); }
};
template <>
struct tavu::test::ValuePrinter<printing::Specialised> {
    // For an enum the number is added to the printer's text, giving "Up (-1)"; the text of a class
    // such as Printed is shown as it is.
    std::string operator()(printing::Specialised) const { return "Up"; }
};

namespace tavu::test {
namespace {

using namespace printing;

// Holds text that is already converted, which lets one table mix values of unrelated types.
struct Shown {
    const char* what;
    std::string shown;
    std::string want;
};

TEST(ShowValue, EveryKindOfValue) {
    // A typed null: it selects the handling of C strings, where the pointer must be tested before
    // any text is read. A plain nullptr has a type of its own and gets its own case.
    const char* const no_text = nullptr;
    const int* const no_int = nullptr;
    const Big big{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}};
    const Shown cases[] = {
        {"int", show_value(-42), "-42"},
        {"unsigned long", show_value(18446744073709551615ul), "18446744073709551615"},
        {"byte-sized integers are numbers", show_value(std::make_pair(std::uint8_t{200}, std::int8_t{-3})),
         "(200, -3)"},
        {"bool", show_value(std::make_pair(true, false)), "(true, false)"},
        {"char", show_value('a'), "'a'"},
        {"control char", show_value('\r'), "'\\r'"},
        {"quote chars", show_value(std::make_pair('\'', '"')), "('\\'', '\"')"},
        {"char that is not a character", show_value(static_cast<char>(0xff)), "'\\xff'"},
        {"wide characters", show_value(std::make_tuple(U'\u00e9', u'\u200b', U'\xd800')),
         "('\u00e9', '\\u{200b}', '\\u{d800}')"},
        {"double", show_value(0.1 + 0.2), "0.30000000000000004"},
        {"float keeps its own digits", show_value(0.1f), "0.1"},
        {"large and small doubles", show_value(std::make_pair(1e300, 5e-324)), "(1e+300, 5e-324)"},
        {"special doubles", show_value(std::make_tuple(-0.0, std::numeric_limits<double>::infinity(), std::nan(""))),
         "(-0, inf, nan)"},
        {"string", show_value(std::string("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\""},
        {"string literal", show_value("lit"), "\"lit\""},
        {"invisible characters", show_value(std::string_view("zero\u200bwidth\u0301")),
         "\"zero\\u{200b}width\\u{301}\""},
        {"UTF-8 text", show_value(u8"\u00e9t\u00e9"), "\"\u00e9t\u00e9\""},
        {"null C string", show_value(no_text), "nullptr"},
        {"nullptr", show_value(nullptr), "nullptr"},
        {"null pointer", show_value(no_int), "nullptr"},
        {"enum without printer", show_value(Plain::A), "2"},
        {"unscoped enum", show_value(Second), "1"},
        {"enum with operator<<", show_value(Named::Low), "Low (3)"},
        {"enum with a printer", show_value(Specialised::Up), "Up (-1)"},
        {"optional", show_value(std::make_pair(std::optional<int>(), std::optional<int>(5))), "(nullopt, optional(5))"},
        {"optional of a move-only type", show_value(std::optional<std::unique_ptr<int>>()), "nullopt"},
        {"variant", show_value(std::variant<int, std::string>("x")), "variant(1: \"x\")"},
        {"monostate", show_value(std::variant<std::monostate, int>()), "variant(0: monostate)"},
        {"tuple", show_value(std::make_tuple(1, "two", 3.5)), "(1, \"two\", 3.5)"},
        {"vector", show_value(std::vector<int>{1, 2, 3}), "[1, 2, 3]"},
        {"empty vector", show_value(std::vector<int>{}), "[]"},
        {"array", show_value(std::array<bool, 2>{true, false}), "[true, false]"},
        {"map", show_value(std::map<std::string, int>{{"a", 1}, {"b", 2}}), "[(\"a\", 1), (\"b\", 2)]"},
        {"nested", show_value(std::vector<std::optional<std::string>>{"x", std::nullopt}),
         "[optional(\"x\"), nullopt]"},
        {"operator<<", show_value(Streamed{7}), "Streamed{7}"},
        {"printer specialisation", show_value(Printed{8}), "printed 8"},
        {"no printer", show_value(Bare{1, 0x0203}), "<4 bytes: 01 00 03 02>"},
        {"no printer, long", show_value(big), "<20 bytes: 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f ...>"},
    };
    // All values were converted while the table was built, so a failure here is about the text
    // alone; `what` tells which case it was.
    for (const Shown& c : cases) EXPECT_EQ(c.shown, c.want) << c.what;
}

TEST(ShowValue, LongValuesAreCutWithAMarker) {
    // Strings keep 160 bytes, never half a character; ranges 16 elements; anything else 400 bytes.
    EXPECT_EQ(show_value(std::string(161, 'x')), "\"" + std::string(160, 'x') + "\"... (161 bytes)");
    // Exactly at the limit nothing is cut and no marker is added.
    EXPECT_EQ(show_value(std::string(160, 'x')), "\"" + std::string(160, 'x') + "\"");
    // The last character takes bytes 160 and 161, so the cut moves back to 159. The marker still
    // gives the full length, 161.
    EXPECT_EQ(show_value(std::string(159, 'x') + "\u00e9"), "\"" + std::string(159, 'x') + "\"... (161 bytes)");
    EXPECT_EQ(show_value(std::vector<int>(1000, 7)),
              "[7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, ...] (1000 elements)");
    // One element over the limit: keys 0 to 15 are shown and 16 is dropped.
    std::map<int, int> seventeen;
    for (int i = 0; i < 17; ++i) seventeen[i] = i;
    EXPECT_TRUE(show_value(seventeen).ends_with("(15, 15), ...] (17 elements)")) << show_value(seventeen);

    // A range without a size is counted to its end; one that never ends is not.
    std::forward_list<int> unsized;
    // push_front reverses the order, so the list runs from 16 down to 0 and the last of the 16
    // elements shown is 1.
    for (int i = 0; i < 17; ++i) unsized.push_front(i);
    EXPECT_TRUE(show_value(unsized).ends_with("2, 1, ...] (17 elements)")) << show_value(unsized);
    // There is no count after the bracket here: trying to count an endless range would never
    // return.
    EXPECT_EQ(show_value(std::views::iota(0)), "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, ...]");
    EXPECT_TRUE(show_value(std::views::iota(0, 20)).ends_with("15, ...] (20 elements)"));

    // Three cut strings of 177 bytes each make 537 bytes in all.
    const std::string whole = show_value(std::vector<std::string>(3, std::string(200, 'y')));
    // The limits stack: each string is first cut to 160 bytes, then the text of the whole vector
    // is cut to 400.
    EXPECT_EQ(whole.substr(0, 4), "[\"yy");
    // The marker starts at byte 400, so it comes on top of the limit, and 537 is the length before
    // this second cut.
    EXPECT_EQ(whole.substr(400), "... (537 bytes)");
}

// The wanted text is made by streaming the address, since its format is left to the standard
// library. An empty smart pointer follows that format too and is not shown as nullptr like a raw
// null pointer.
TEST(ShowValue, SmartPointersAsTheirAddressIsStreamed) {
    const auto streamed = [](const void* address) {
        std::ostringstream out;
        out << address;
        return out.str();
    };
    const auto owned = std::make_shared<int>(7);
    EXPECT_EQ(show_value(owned), streamed(owned.get()));
    EXPECT_EQ(show_value(std::unique_ptr<int>()), streamed(nullptr));
}

}  // namespace
}  // namespace tavu::test
