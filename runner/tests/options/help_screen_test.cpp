/*
 * Pins the command-line help, both as a whole screen compared with a stored golden and through
 * wrap_description on its own. The wrapping is checked twice: as a general rule over each entry of
 * the real option table, and as exact rows for made-up descriptions.
 */
#include <gtest/gtest.h>

#include <string>

#include "options/help_screen.hpp"
#include "options/option_table.hpp"
#include "runner/tests/support/golden.hpp"

namespace tavu::test {
namespace {

TEST(HelpScreenTest, WholeScreenMatchesGolden) {
    golden::expect_golden_raw("help_screen.txt", help_screen("./hardware_e2e"));
}

TEST(HelpScreenTest, HiddenOptionNeverShown) {
    const std::string screen = help_screen("p");
    EXPECT_EQ(screen.find("--nocapture"), std::string::npos);
    EXPECT_EQ(screen.find("Deprecated, use"), std::string::npos);
}

// A word longer than the width cannot be broken, so a row without a space may be wider. New table
// entries are covered without changing this test.
TEST(HelpScreenTest, NoDescriptionRowIsWiderThanTheWrapUnlessItIsOneWord) {
    for (const OptionEntry& entry : option_table()) {
        for (const std::string& row : wrap_description(entry.description)) {
            SCOPED_TRACE(row);
            EXPECT_FALSE(row.empty());
            EXPECT_TRUE(row.size() <= HELP_DESCRIPTION_WIDTH || row.find(' ') == std::string::npos);
        }
    }
}

TEST(HelpScreenTest, WrapReflowsLinesAndPacksWordsGreedily) {
    struct Case {
        std::string description;
        std::vector<std::string> rows;
    };
    // These two lengths sit on either side of the width limit of 54 bytes. The longer word stays
    // whole on a row of its own, and its neighbours are not joined to it.
    const std::string fifty_four(54, 'x');
    const std::string fifty_five(55, 'y');
    const Case cases[] = {
        {"", {}},
        {"  \n\n  ", {}},
        {"one\r\n\r\n            two   words\r\nthree\r", {"one", "two words", "three"}},
        {"a\rb", {"a b"}},  // elsewhere a carriage return is whitespace between words
        {fifty_four + " z", {fifty_four, "z"}},
        {"w " + fifty_five + " z", {"w", fifty_five, "z"}},
        // 55 bytes with the last word: it moves to the next row; 54 bytes fit exactly.
        {std::string(26, 'a') + " " + std::string(26, 'b') + " c",
         {std::string(26, 'a') + " " + std::string(26, 'b'), "c"}},
        {std::string(26, 'a') + " " + std::string(25, 'b') + " c",
         {std::string(26, 'a') + " " + std::string(25, 'b') + " c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(wrap_description(c.description), c.rows);
    }
}

}  // namespace
}  // namespace tavu::test
