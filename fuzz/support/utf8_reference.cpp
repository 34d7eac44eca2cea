/*
 * Converts between UTF-8 bytes and code points. The decoder looks up the length and second-byte
 * range that a lead byte allows, matches as many bytes as fit, and then yields either one code
 * point or one U+FFFD before moving on. The encoder chooses the length by the size of the value
 * alone and rejects nothing, so surrogates and values above 0x10FFFF must be kept out by its
 * callers.
 */
#include "fuzz/support/utf8_reference.hpp"

namespace tavu::fuzz {
namespace {

// The well-formed byte sequences of Unicode's table 3-7: length and the range of the second byte
// by lead byte; every later byte is 0x80-0xBF.
struct LeadByte {
    int length = 0;  // 0: not a lead byte
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
};

LeadByte lead_byte(unsigned char byte) {
    if (byte <= 0x7F) return {1};
    if (byte >= 0xC2 && byte <= 0xDF) return {2};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    // Tested before the E1-EF range that contains it; otherwise ED A0 80 would decode to the
    // surrogate U+D800.
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return {4};
    return {};
}

}  // namespace

std::vector<char32_t> decode_utf8(std::string_view bytes, Replacement replacement) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const LeadByte shape = lead_byte(lead);
        // Bytes of a well-formed sequence found from i on.
        std::size_t matched = shape.length > 0 ? 1 : 0;
        while (matched > 0 && matched < static_cast<std::size_t>(shape.length) && i + matched < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + matched]);
            const unsigned char low = matched == 1 ? shape.second_low : 0x80;
            const unsigned char high = matched == 1 ? shape.second_high : 0xBF;
            if (next < low || next > high) break;
            ++matched;
        }
        if (shape.length > 0 && matched == static_cast<std::size_t>(shape.length)) {
            // Indexed by sequence length, the mask strips the length marker from the lead byte. E2
            // 82 AC gives 0x2, then 0x82, then 0x20AC.
            static constexpr unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
            char32_t c = lead & LEAD_BITS[shape.length];
            for (std::size_t k = 1; k < matched; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            out.push_back(c);
            i += matched;
            continue;
        }
        out.push_back(REPLACEMENT_CHARACTER);
        // For E2 82 41, two bytes matched: MaximalSubpart skips both for one U+FFFD, while
        // EachByte steps one byte and gives a second U+FFFD for the stray 82. Either way 41 is
        // decoded afresh, and the step of at least one keeps the loop moving.
        i += replacement == Replacement::MaximalSubpart && matched > 0 ? matched : 1;
    }
    return out;
}

std::string encode_utf8(const std::vector<char32_t>& code_points) {
    std::string out;
    for (const char32_t c : code_points) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace tavu::fuzz
