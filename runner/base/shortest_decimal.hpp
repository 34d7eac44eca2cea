// Numbers in the machine-readable reports: shortest round-trip digits, never an exponent.
#pragma once

#include <string>

namespace tavu::test {

// The shortest decimal digits that read back as `value`, in positional notation: 0, 2, 0.5, 0.0000001.
// Negative zero is written 0; NaN and infinities, which have no such digits, are written 0 too.
std::string shortest_decimal(double value);
// Appends shortest_decimal(value) to `out` without a temporary string.
void append_shortest_decimal(std::string& out, double value);

}  // namespace tavu::test
