// The colour sequences of one terminal type, read from the terminal capability database.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "output/console_sink.hpp"

namespace tavu::test {

// The entry for terminal type `term`, or nothing when the database has none, `term` is empty, or the
// database's library cannot be loaded. Never prints and never touches the real terminal.
std::optional<TerminalColors> read_terminal_colors(std::string_view term);

// A capability's bytes without its padding delays ("$<2>", "$<5*/>"), as they are sent when no
// padding is wanted.
std::string strip_padding(std::string_view capability);

}  // namespace tavu::test
