/*
 * Builds and classifies the records that describe a test, its time limits and its result. An entry
 * of the constant table becomes an owning TestCase through to_test_case, and the predicates then
 * look only at which alternative a body, expectation or outcome holds. The factories here keep
 * nanoseconds below one second, which lets the defaulted comparison order durations correctly in
 * the limit checks.
 */
#include "tavu/records/test_records.hpp"

#include <charconv>
#include <cmath>

namespace tavu::test {

Duration Duration::from_nanos(std::uint64_t nanos) {
    // The remainder is below 10^9 and so fits 32 bits: 1,500,000,000 gives 1 s and 500,000,000 ns.
    return {nanos / 1'000'000'000u, static_cast<std::uint32_t>(nanos % 1'000'000'000u)};
}

Duration Duration::from_millis(std::uint64_t millis) {
    return {millis / 1000u, static_cast<std::uint32_t>((millis % 1000u) * 1'000'000u)};
}

Duration Duration::from_chrono(std::chrono::nanoseconds span) {
    // The sign is tested before the cast, because a negative count would wrap to a huge unsigned
    // one.
    return span.count() <= 0 ? Duration{} : from_nanos(static_cast<std::uint64_t>(span.count()));
}

double Duration::as_seconds() const {
    return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9;
}

namespace {

// Seconds with `decimals` digits after the point, rounded correctly from the exact double value.
std::string seconds_text(Duration duration, int decimals) {
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, duration.as_seconds(), std::chars_format::fixed, decimals);
    (void)ec;  // 64 bytes hold any u64 second count with three decimals
    // to_chars writes no terminating zero, so the text must be bounded by `end`.
    std::string text(buffer, end);
    text += 's';
    return text;
}

}  // namespace

std::string to_string(ExecTime time) { return seconds_text(time.duration, 3); }
std::string to_string(RunExecTime time) { return seconds_text(time.duration, 2); }

TimeLimits limits_for(TestKind kind, const TimeReporting& reporting) {
    switch (kind) {
        case TestKind::Unit: return reporting.unit;
        case TestKind::Integration: return reporting.integration;
        case TestKind::Doc: return reporting.doc;
        case TestKind::Unclassified: return {Duration{60, 0}, Duration{120, 0}};
    }
    // Reached only by a value outside the enumerators, which then gets the Unclassified limits.
    return {Duration{60, 0}, Duration{120, 0}};
}

// Inclusive: with a 50 ms limit, exactly 50 ms already warns.
bool at_warn_level(Duration time, const TimeLimits& limits) { return time >= limits.warn; }
bool at_critical_level(Duration time, const TimeLimits& limits) { return time >= limits.critical; }

bool requires_panic(const PanicExpectation& expectation) {
    return !std::holds_alternative<NotExpected>(expectation);
}

std::string pad_test_name(const TestDescriptor& descriptor, std::size_t width, NamePad pad) {
    std::string name = descriptor.name;
    if (pad == NamePad::PadRight && name.size() < width) name.append(width - name.size(), ' ');
    return name;
}

BodyResult termination_result(int code) {
    if (code == 0) return BodyResult::success();
    return BodyResult::failure("the test returned a termination value with a non-zero status code (" +
                               std::to_string(code) + ") which indicates a failure");
}

bool is_benchmark_body(const TestBody& body) {
    // The AsTest variants hold benchmarks too, but do not count as benchmark bodies here.
    return std::holds_alternative<BenchFunction>(body) || std::holds_alternative<BenchClosure>(body);
}

bool is_failure(const TestOutcome& outcome) {
    return std::holds_alternative<outcome::Failed>(outcome) ||
           std::holds_alternative<outcome::FailedWithMessage>(outcome) ||
           std::holds_alternative<outcome::TimeLimitExceeded>(outcome);
}

TestCase to_test_case(const StaticTestCase& entry) {
    const StaticTestDescriptor& s = entry.descriptor;
    TestDescriptor d;
    d.name = std::string(s.name);
    d.ignore = s.ignore;
    // A missing message stays missing, distinct from one that is present but empty.
    if (s.ignore_message) d.ignore_message = std::string(*s.ignore_message);
    d.source_file = std::string(s.source_file);
    d.start_line = s.start_line;
    d.start_col = s.start_col;
    d.end_line = s.end_line;
    d.end_col = s.end_col;
    switch (s.should_panic) {
        case StaticTestDescriptor::ShouldPanic::No: d.panic_expectation = NotExpected{}; break;
        case StaticTestDescriptor::ShouldPanic::Yes: d.panic_expectation = Expected{}; break;
        case StaticTestDescriptor::ShouldPanic::YesWithMessage:
            d.panic_expectation = ExpectedWithMessage{std::string(s.expected_message)};
            break;
    }
    d.compile_fail = s.compile_fail;
    d.no_run = s.no_run;
    d.kind = s.kind;
    // The entry's variant has fewer alternatives than TestBody, so the explicit return type gives
    // both visits one common result type.
    TestBody body = std::visit([](auto f) -> TestBody { return f; }, entry.body);
    // The body must be moved, since TestBody has alternatives holding a unique_ptr and cannot be
    // copied.
    return TestCase{std::move(d), std::move(body)};
}

}  // namespace tavu::test
