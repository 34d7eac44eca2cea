// How a fuzz target reports a property that does not hold: what was expected and the values
// involved, then abort(), which makes libFuzzer keep the input as a finding.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace tavu::fuzz {

using Shown = std::pair<std::string_view, std::string_view>;  // label, bytes

[[noreturn]] void property_failed(std::string_view property, std::initializer_list<Shown> values);

inline void expect(bool holds, std::string_view property, std::initializer_list<Shown> values = {}) {
    if (!holds) property_failed(property, values);
}

// `bytes` as a C string literal body: printable ASCII as it is, everything else as \xHH.
std::string escaped_bytes(std::string_view bytes);

}  // namespace tavu::fuzz
