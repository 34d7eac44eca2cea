// Floating-point numbers as text: shortest round-trip digits, positional for the machine-readable
// reports, free form for messages.
#pragma once

#include <string>

namespace tavu::test {

// The shortest decimal digits that read back as `value`, in positional notation: 0, 2, 0.5, 0.0000001.
// Negative zero is written 0; NaN and infinities, which have no such digits, are written 0 too.
std::string shortest_decimal(double value);
// Appends shortest_decimal(value) to `out` without a temporary string.
void append_shortest_decimal(std::string& out, double value);

// For people rather than parsers: the shortest text that reads back as `value` in its own type, with
// an exponent when that is shorter (1e+300), and nan, inf, -inf and -0 written as they are.
void append_shortest_round_trip(std::string& out, double value);
void append_shortest_round_trip(std::string& out, float value);

}  // namespace tavu::test
