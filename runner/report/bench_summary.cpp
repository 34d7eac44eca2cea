#include "report/bench_summary.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "base/numbers.hpp"

namespace tavu::test {
namespace {

constexpr std::size_t MEDIAN_FIELD_WIDTH = 14;

// The integer part of `x`, clamped to the range of u64 (NaN and negatives give 0).
std::uint64_t saturating_integer(double x) {
    if (!(x >= 1.0)) return 0;
    constexpr double limit = 18446744073709551616.0;  // 2^64
    if (x >= limit) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

// Never through the process locale: a test that sets one cannot group the digits. Zeros are put in
// front up to `width` characters.
std::string printed(std::uint64_t value, std::size_t width = 0) {
    std::string text(DecimalText(value).view());
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

std::string printed_two_decimals(double value, std::size_t width = 0) {
    char buffer[400];  // two decimals of the largest double need 312 characters
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (error != std::errc()) return std::string();
    std::string text(buffer, end);
    if (text.size() < width) text.insert(0, width - text.size(), '0');
    return text;
}

}  // namespace

std::string group_thousands(double x) {
    std::string text;
    bool written = false;
    for (const int power : {9, 6, 3, 0}) {
        const double base = std::pow(10.0, power);
        if (power == 0 || written || x / base >= 1) {
            if (power > 0) {
                const std::uint64_t group = saturating_integer(x) / static_cast<std::uint64_t>(base);
                text += written ? printed(group, 3) : printed(group);
                text += ',';
            } else {
                text += written ? printed_two_decimals(x, 6) : printed_two_decimals(x);
            }
            written = true;
        }
        x = std::fmod(x, base);
    }
    return text;
}

std::string format_bench_summary(const BenchSummary& summary) {
    std::string median = group_thousands(summary.median);
    if (median.size() < MEDIAN_FIELD_WIDTH) median.insert(0, MEDIAN_FIELD_WIDTH - median.size(), ' ');
    std::string text = median + " ns/iter (+/- " + group_thousands(summary.max - summary.min) + ")";
    if (summary.throughput_mb_s != 0) text += " = " + std::to_string(summary.throughput_mb_s) + " MB/s";
    return text;
}

}  // namespace tavu::test
