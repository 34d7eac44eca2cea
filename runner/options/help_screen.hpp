// The help screen: usage line, one block per option, and the explanatory text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavu::test {

// Descriptions start in this column and wrap at this many bytes.
inline constexpr std::size_t HELP_DESCRIPTION_COLUMN = 24;
inline constexpr std::size_t HELP_DESCRIPTION_WIDTH = 54;

// The usage line and the option blocks, ending with a line break.
std::string render_usage(std::string_view program_name);

// The whole screen: render_usage, two empty lines, the explanatory text.
std::string help_screen(std::string_view program_name);

// A stored description re-flowed into rows of at most HELP_DESCRIPTION_WIDTH bytes (a longer
// word stands alone): trimmed, split into lines, each line's words packed greedily.
std::vector<std::string> wrap_description(std::string_view description);

}  // namespace tavu::test
