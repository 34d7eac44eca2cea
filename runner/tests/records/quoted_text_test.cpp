#include <gtest/gtest.h>

#include <string>

#include "records/quoted_text.hpp"

namespace tavu::test {
namespace {

struct QuotedCase {
    const char* label;
    // A std::string, so the nul case keeps all three of its bytes.
    std::string text;
    std::string want;
};

TEST(QuotedText, EscapesWhatIsNotPrintableAndKeepsTheRest) {
    // Invalid UTF-8 is shown as an escaped U+FFFD. That input is split into two literals because
    // the b would otherwise be read as another digit of the \xff escape.
    const QuotedCase cases[] = {
        {"empty", "", R"("")"},
        {"plain", "plain words", R"("plain words")"},
        {"backslash and double quote", R"(a\b"c)", R"("a\\b\"c")"},
        {"single quote stays", "it's", R"("it's")"},
        {"line feed, carriage return, tab", "a\nb\rc\td", R"("a\nb\rc\td")"},
        {"nul", std::string("a\0b", 3), R"("a\0b")"},
        {"other controls", "\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
        {"C1 control", "\u0085", R"("\u{85}")"},
        {"combining mark", "e\u0301", R"("e\u{301}")"},
        {"enclosing mark", "1\u20e3", R"("1\u{20e3}")"},
        {"format characters", "a\u200bb\u00ad\ufeff", R"("a\u{200b}b\u{ad}\u{feff}")"},
        {"tag character beyond the BMP", "\U000E0001", R"("\u{e0001}")"},
        {"separators other than the space", "a\u00a0b\u2028c", R"("a\u{a0}b\u{2028}c")"},
        {"unassigned", "\u0378", R"("\u{378}")"},
        {"non-ASCII letters and symbols stay", "Grüße, 日本, Ωμέγα, €, 🦀",
         "\"Grüße, 日本, Ωμέγα, €, 🦀\""},
        {"invalid byte",
         "a\xff"
         "b",
         R"("a\u{fffd}b")"},
        {"lone continuation byte", "\x80", R"("\u{fffd}")"},
    };
    for (const QuotedCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(quoted_text(c.text), c.want);
    }
}

}  // namespace
}  // namespace tavu::test
