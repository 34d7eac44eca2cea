// Text as this runner reads it: UTF-8, decoded one code point at a time by the one decoder below.
// Captured output is raw bytes; reports show it as UTF-8 with invalid sequences replaced.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavu::test {

// One step of decoding: the code point of the well-formed sequence at the front, and its length;
// or no code point and the length of the maximal invalid subpart there (the lead byte and the
// continuation bytes that still fitted a well-formed sequence), which counts as one error.
struct Utf8Step {
    std::optional<char32_t> code_point;
    std::size_t length = 1;
};

// Decodes the front of `bytes` (not empty). Well-formed means no overlong forms, no surrogates and
// nothing past U+10FFFF.
Utf8Step decode_utf8(std::string_view bytes);

// Appends the UTF-8 encoding of `code_point`, a Unicode scalar value (not a surrogate, at most U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// Whether every sequence of `bytes` is well-formed.
bool is_valid_utf8(std::string_view bytes);

// `bytes` decoded as UTF-8, every invalid sequence replaced by U+FFFD (maximal subparts, as the
// Unicode standard recommends).
std::string utf8_lossy(std::string_view bytes);

}  // namespace tavu::test
