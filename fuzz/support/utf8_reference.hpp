// UTF-8 decoding written apart from the runner's own, as the fuzz targets' reference for what an
// escaper's output must read back as.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavu::fuzz {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// How much of an ill-formed sequence one U+FFFD stands for.
enum class Replacement {
    MaximalSubpart,  // the longest start of a well-formed sequence (or one byte), as Unicode recommends
    EachByte,        // every byte that does not start a well-formed sequence
};

std::vector<char32_t> decode_utf8(std::string_view bytes, Replacement replacement);
std::string encode_utf8(const std::vector<char32_t>& code_points);

}  // namespace tavu::fuzz
