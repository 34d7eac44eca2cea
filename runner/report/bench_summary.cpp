#include "tavu/report/bench_summary.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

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

std::string printed(const char* format, auto value) {
    char buffer[400];  // "%.2f" of the largest double needs 312 bytes
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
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
                text += written ? printed("%03llu", static_cast<unsigned long long>(group))
                                : printed("%llu", static_cast<unsigned long long>(group));
                text += ',';
            } else {
                text += written ? printed("%06.2f", x) : printed("%.2f", x);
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
