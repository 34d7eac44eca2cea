// Text shown between double quotes, with every character that would not read plainly escaped.
#pragma once

#include <string>
#include <string_view>

namespace tavu::test {

// A text between double quotes with escapes for backslash, quote, control, format and combining characters.
std::string quoted_text(std::string_view text);

}  // namespace tavu::test
