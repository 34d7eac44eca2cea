/*
 * Checks the UTF-8 helpers on literal byte strings: whether they are valid, what their lossy form
 * is, what one decoding step gives, and whether encoded code points decode back. The table writes
 * a replacement as a question mark, so with_marks rewrites the lossy output before it is compared.
 * The tests share no state.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

#include "records/quoted_text.hpp"

namespace tavu::test {
namespace {

struct Utf8Case {
    std::string bytes;
    bool valid;
    std::string lossy;  // with each replacement written as "?" for readability
};

// Turns each U+FFFD, the bytes EF BF BD, into one mark. Given "a", those bytes and "b", it finds
// them at 1, resumes at 4 and appends "b".
std::string with_marks(std::string text) {
    std::string out;
    for (std::size_t at = 0;;) {
        const std::size_t found = text.find("\xEF\xBF\xBD", at);
        // After the last mark, found is npos and the count is at least what remains, so substr
        // gives the whole tail.
        out += text.substr(at, found - at);
        if (found == std::string::npos) return out;
        out += '?';
        at = found + 3;
    }
}

TEST(Utf8, ValidatesAndReplacesMaximalSubparts) {
    const Utf8Case cases[] = {
        {"", true, ""},
        {"plain", true, "plain"},
        {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},  // past the basic plane
        {"\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},  // U+10FFFF, the last one
        {"\xC0\xAF", false, "??"},                       // overlong: no lead at all
        {"\xE0\x80\xAF", false, "???"},                  // overlong three-byte form
        {"\xED\xA0\x80", false, "???"},                  // a surrogate
        {"\xF4\x90\x80\x80", false, "????"},             // past U+10FFFF
        {"\xE2\x82", false, "?"},                        // truncated: one subpart
        {"a\xE2\x82"
         "b",
         false, "a?b"},
        {"\xF0\x9F\x98"
         "x\x80",
         false, "?x?"},
        {"\xFF", false, "?"},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << quoted_text(utf8_lossy(c.bytes));
        EXPECT_EQ(with_marks(utf8_lossy(c.bytes)), c.lossy) << quoted_text(utf8_lossy(c.bytes));
    }
}

TEST(Utf8, DecodesCodePointsAndLengths) {
    EXPECT_EQ(decode_utf8("A").code_point, U'A');
    EXPECT_EQ(decode_utf8("\xC3\xA9").code_point, U'\u00E9');
    EXPECT_EQ(decode_utf8("\xE2\x80\x8B").code_point, U'\u200B');
    EXPECT_EQ(decode_utf8("\xF0\x9F\x98\x80").code_point, U'\U0001F600');
    EXPECT_EQ(decode_utf8("\xF0\x9F\x98\x80").length, 4u);
    // A truncated sequence has no code point, yet its length still covers the three bytes that
    // belong together.
    EXPECT_EQ(decode_utf8("\xF0\x9F\x98").code_point, std::nullopt);
    EXPECT_EQ(decode_utf8("\xF0\x9F\x98").length, 3u);
}

TEST(Utf8, EncodesEveryScalarValueSoThatItDecodesBack) {
    // Each length's first and last code points, and the neighbours of the surrogates.
    for (const char32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string encoded;
        append_utf8(encoded, c);
        const Utf8Step step = decode_utf8(encoded);
        EXPECT_EQ(step.code_point, c) << std::hex << static_cast<unsigned>(c);
        // A stray byte appended after a correct sequence would fail only here.
        EXPECT_EQ(step.length, encoded.size()) << std::hex << static_cast<unsigned>(c);
    }
}

}  // namespace
}  // namespace tavu::test
