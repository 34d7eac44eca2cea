/*
 * Converts between code points and UTF-8 bytes. Both is_valid_utf8 and utf8_lossy walk their input
 * by calling decode_utf8 on what remains and dropping the length it reports, so they agree on
 * where each error begins and ends. The first stops at an error, the second writes a replacement
 * and goes on.
 */
#include "base/utf8.hpp"

#include <cstdint>

namespace tavu::test {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

}  // namespace

void append_utf8(std::string& out, char32_t code_point) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (code_point < 0x80) {
        out += byte(code_point);
    } else if (code_point < 0x800) {
        out += byte(0xC0 | (code_point >> 6));
        out += byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        // U+20AC becomes E2 82 AC: the top four bits go into the lead byte, then six bits into
        // each continuation byte.
        out += byte(0xE0 | (code_point >> 12));
        out += byte(0x80 | ((code_point >> 6) & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    } else {
        out += byte(0xF0 | (code_point >> 18));
        out += byte(0x80 | ((code_point >> 12) & 0x3F));
        out += byte(0x80 | ((code_point >> 6) & 0x3F));
        out += byte(0x80 | (code_point & 0x3F));
    }
}

Utf8Step decode_utf8(std::string_view s) {
    const auto b0 = static_cast<std::uint8_t>(s[0]);
    if (b0 < 0x80) return {char32_t(b0), 1};
    std::size_t need = 0;
    char32_t value = 0;
    // Bounds of the second byte: narrower after the leads that would start an overlong form, a
    // surrogate or a value past U+10FFFF.
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        // ED A0 80 would decode to U+D800, a surrogate, so the second byte must stay below A0.
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Stray continuation bytes (80 to BF), C0 and C1 (overlong) and F5 upwards (past U+10FFFF)
        // can start nothing, so each is an error of one byte.
        return {std::nullopt, 1};
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (k >= s.size()) return {std::nullopt, k};
        const auto b = static_cast<std::uint8_t>(s[k]);
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        // The byte that did not fit is left out of the length and decoded afresh: E2 82 41 is an
        // error of length 2, followed by the letter A.
        if (b < l || b > h) return {std::nullopt, k};
        value = (value << 6) | (b & 0x3F);
    }
    return {value, need + 1};
}

bool is_valid_utf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const Utf8Step step = decode_utf8(bytes);
        if (!step.code_point) return false;
        bytes.remove_prefix(step.length);
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    // Only a first guess: an invalid byte such as FF grows to three.
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Step step = decode_utf8(bytes);
        if (step.code_point) {
            out.append(bytes.substr(0, step.length));
        } else {
            out.append(REPLACEMENT);
        }
        bytes.remove_prefix(step.length);
    }
    return out;
}

}  // namespace tavu::test
