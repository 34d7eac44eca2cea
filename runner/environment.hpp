// Reading the environment variables that steer a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavu::test {

// The variable's value when it is set and its value is valid UTF-8; nothing otherwise
// (a value that is not text counts as unset).
std::optional<std::string> environment_text(const char* name);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

}  // namespace tavu::test
