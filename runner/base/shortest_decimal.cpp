#include "base/shortest_decimal.hpp"

#include <charconv>
#include <cmath>

namespace tavu::test {

void append_shortest_decimal(std::string& out, double value) {
    if (!std::isfinite(value) || value == 0) {
        out += '0';
        return;
    }
    // Room for the longest fixed form: a sign, "0." and up to about 340 digits for the smallest values.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    (void)ec;  // the buffer holds every finite double
    out.append(buffer, end);
}

namespace {

template <class Floating>
void append_round_trip(std::string& out, Floating value) {
    // Room for the longest shortest form of a double: sign, 17 digits, point and a 4-character exponent.
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;  // the buffer holds every shortest form
    out.append(buffer, end);
}

}  // namespace

void append_shortest_round_trip(std::string& out, double value) { append_round_trip(out, value); }
void append_shortest_round_trip(std::string& out, float value) { append_round_trip(out, value); }

std::string shortest_decimal(double value) {
    std::string text;
    append_shortest_decimal(text, value);
    return text;
}

}  // namespace tavu::test
