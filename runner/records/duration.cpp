#include "records/duration.hpp"

#include <charconv>

namespace tavu::test {

Duration Duration::from_nanos(std::uint64_t nanos) {
    return {nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)};
}

Duration Duration::from_millis(std::uint64_t millis) {
    return {millis / 1000u, static_cast<std::uint32_t>((millis % 1000u) * 1'000'000u)};
}

Duration Duration::from_signed_nanos(std::int64_t nanos) {
    return nanos <= 0 ? Duration{} : from_nanos(static_cast<std::uint64_t>(nanos));
}

double Duration::as_seconds() const { return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9; }

namespace {

// Seconds with `decimals` digits after the point, rounded correctly from the exact double value.
std::string seconds_text(Duration duration, int decimals) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, duration.as_seconds(), std::chars_format::fixed, decimals);
    (void)ec;  // 64 bytes hold any u64 second count with three decimals
    std::string text(buffer, end);
    text += 's';
    return text;
}

}  // namespace

std::string to_string(ExecTime time) { return seconds_text(time.duration, 3); }
std::string to_string(RunExecTime time) { return seconds_text(time.duration, 2); }

}  // namespace tavu::test
