#include "tavu/base/shortest_decimal.hpp"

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

std::string shortest_decimal(double value) {
    std::string text;
    append_shortest_decimal(text, value);
    return text;
}

}  // namespace tavu::test
