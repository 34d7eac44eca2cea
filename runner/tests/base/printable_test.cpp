// The generated table of printable characters against the rule it was generated from, for every
// code point of the installed Unicode database.
#include "base/printable.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/printable-table/printable_rule.hpp"

namespace tavu::test {
namespace {

TEST(Printable, AgreesWithTheUnicodeCategoriesOfEveryCodePoint) {
    constexpr char32_t LAST_CODE_POINT = 0x10FFFF;
    std::string differing;
    std::size_t count = 0;
    for (char32_t c = 0; c <= LAST_CODE_POINT; ++c) {
        if (is_printable(c) == tools::printable_by_category(static_cast<utf8proc_int32_t>(c))) continue;
        if (++count <= 10) {
            char hex[16];
            std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(c));
            differing += hex;
        }
    }
    EXPECT_EQ(count, 0u) << "differing:" << differing
                         << "; the Unicode database changed: run tools/printable-table/generate.sh";
    EXPECT_FALSE(is_printable(LAST_CODE_POINT + 1));
}

}  // namespace
}  // namespace tavu::test
