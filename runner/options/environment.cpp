/*
 * Looks variables up anew on every call and hands out copies, so later changes to the environment
 * do not touch earlier results.
 */
#include "options/environment.hpp"

#include <cstdlib>

#include "base/utf8.hpp"

namespace tavu::test {

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

bool switched_on_by(const char* name) {
    const std::optional<std::string> value = environment_text(name);
    return value && *value != "0";
}

}  // namespace tavu::test
