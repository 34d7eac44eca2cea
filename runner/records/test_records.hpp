// The records every part of the runner passes around: what a test is, how it ended, how long it took.
#pragma once

#include <any>
#include <chrono>
#include <compare>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tavu/records/captured_output.hpp"

namespace tavu::test {

// A non-negative span of time: whole seconds and nanoseconds (0 to 999,999,999).
struct Duration {
    std::uint64_t secs = 0;
    std::uint32_t nanos = 0;

    static Duration from_nanos(std::uint64_t nanos);
    static Duration from_millis(std::uint64_t millis);
    static Duration from_chrono(std::chrono::nanoseconds span);  // negative spans become zero
    // secs + nanos / 1e9 in double precision.
    double as_seconds() const;
    auto operator<=>(const Duration&) const = default;
};

// Execution time of one test; shown as seconds with three decimals ("0.125s").
struct ExecTime {
    Duration duration;
    auto operator<=>(const ExecTime&) const = default;
};
std::string to_string(ExecTime time);

// Elapsed time of a whole run; shown as seconds with two decimals ("1.50s").
struct RunExecTime {
    Duration duration;
    auto operator<=>(const RunExecTime&) const = default;
};
std::string to_string(RunExecTime time);

struct TimeLimits {
    Duration warn;
    Duration critical;
    bool operator==(const TimeLimits&) const = default;
};

// Present in the run options exactly when execution times are measured.
struct TimeReporting {
    bool fail_on_excess = false;
    TimeLimits unit{Duration::from_millis(50), Duration::from_millis(100)};
    TimeLimits integration{Duration::from_millis(500), Duration::from_millis(1000)};
    TimeLimits doc{Duration::from_millis(500), Duration::from_millis(1000)};
    bool operator==(const TimeReporting&) const = default;
};

// A test still running this long after its start is reported once as long-running.
inline constexpr std::uint64_t LONG_RUNNING_WARNING_SECS = 60;

enum class TestKind { Unit, Integration, Doc, Unclassified };

// The limits that apply to a test of `kind` (Unclassified: 60 s / 120 s whatever `reporting` says).
TimeLimits limits_for(TestKind kind, const TimeReporting& reporting);
bool at_warn_level(Duration time, const TimeLimits& limits);      // time >= warn
bool at_critical_level(Duration time, const TimeLimits& limits);  // time >= critical

enum class NamePad { Unpadded, PadRight };

struct NotExpected {
    bool operator==(const NotExpected&) const = default;
};
struct Expected {
    bool operator==(const Expected&) const = default;
};
struct ExpectedWithMessage {
    std::string text;
    bool operator==(const ExpectedWithMessage&) const = default;
};
// The body must throw an exception of a given type (or one derived from it), with `text` in its
// message when one is given. Reports word it like Expected: an escaped exception is a panic.
struct ExpectedException {
    std::string type_name;  // for messages
    bool (*is_expected)(const std::exception_ptr& exception) = nullptr;
    std::optional<std::string> text;
    bool operator==(const ExpectedException&) const = default;
};
// Whether the body must panic, and with which substring or exception type.
using PanicExpectation = std::variant<NotExpected, Expected, ExpectedWithMessage, ExpectedException>;
bool requires_panic(const PanicExpectation& expectation);

struct TestDescriptor {
    std::string name;
    NamePad name_pad = NamePad::Unpadded;
    bool ignore = false;
    std::optional<std::string> ignore_message;
    std::string source_file;
    std::uint64_t start_line = 0;
    std::uint64_t start_col = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_col = 0;
    PanicExpectation panic_expectation = NotExpected{};
    bool compile_fail = false;
    bool no_run = false;
    TestKind kind = TestKind::Unclassified;
    bool operator==(const TestDescriptor&) const = default;
};

// The name, padded with spaces to `width` bytes when `pad` is PadRight; never shortened.
std::string pad_test_name(const TestDescriptor& descriptor, std::size_t width, NamePad pad);

// What a body returns when it does not panic: success, or a failure text.
class [[nodiscard]] BodyResult {
public:
    static BodyResult success() { return BodyResult{}; }
    static BodyResult failure(std::string text) { return BodyResult{std::move(text)}; }
    bool ok() const { return !failure_.has_value(); }
    const std::optional<std::string>& failure_text() const { return failure_; }

private:
    BodyResult() = default;
    explicit BodyResult(std::string text) : failure_(std::move(text)) {}
    std::optional<std::string> failure_;
};

// Success for 0, otherwise the failure text naming the code.
BodyResult termination_result(int code);

class BenchContext;  // the benchmark context (measuring or single-run mode)

using TestFn = BodyResult (*)();
using BenchFn = BodyResult (*)(BenchContext&);

// A benchmark owned by its test case.
class BenchObject {
public:
    virtual ~BenchObject() = default;
    virtual BodyResult run(BenchContext& context) = 0;
};

struct TestFunction {
    TestFn function;
};
struct BenchFunction {
    BenchFn function;
};
struct BenchFunctionAsTest {
    BenchFn function;
};
struct TestClosure {
    std::function<BodyResult()> closure;  // called at most once
};
struct BenchClosure {
    std::unique_ptr<BenchObject> bench;
};
struct BenchClosureAsTest {
    std::unique_ptr<BenchObject> bench;
};
using TestBody =
    std::variant<TestFunction, BenchFunction, BenchFunctionAsTest, TestClosure, BenchClosure, BenchClosureAsTest>;

bool is_benchmark_body(const TestBody& body);  // BenchFunction or BenchClosure

struct TestCase {
    TestDescriptor descriptor;
    TestBody body;
};

// A constant-table entry, built at compile time; the runner copies it into a TestCase.
struct StaticTestDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    std::string_view source_file;
    std::uint64_t start_line = 0;
    std::uint64_t start_col = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_col = 0;
    enum class ShouldPanic { No, Yes, YesWithMessage } should_panic = ShouldPanic::No;
    std::string_view expected_message;  // used with YesWithMessage
    bool compile_fail = false;
    bool no_run = false;
    TestKind kind = TestKind::Unclassified;
};
struct StaticTestCase {
    StaticTestDescriptor descriptor;
    std::variant<TestFunction, BenchFunction> body;
};
TestCase to_test_case(const StaticTestCase& entry);

// A panic's payload that is not text: its value and a stable rendering of its type.
struct OpaquePayload {
    std::string type_name;
    std::any value;
};
// What a panic carries: a text (owned or constant) or a value of any other type.
using PanicPayload = std::variant<std::string, OpaquePayload>;

// An exception that escaped a body without being a panic (its payload is the text of what(), or the
// exception itself when it has none); kept for expectations that name an exception type.
struct ThrownException {
    std::string type_name;
    std::exception_ptr exception;
};

// Result of measuring one benchmark; all times in nanoseconds per iteration.
struct BenchSummary {
    double sum = 0;     // sum of all per-iteration samples
    double median = 0;
    double min = 0;
    double max = 0;
    std::uint64_t throughput_mb_s = 0;  // 0 when no byte count was set
    bool operator==(const BenchSummary&) const = default;
};

namespace outcome {
struct Passed {
    bool operator==(const Passed&) const = default;
};
struct Failed {
    bool operator==(const Failed&) const = default;
};
struct FailedWithMessage {
    std::string message;
    bool operator==(const FailedWithMessage&) const = default;
};
struct Ignored {
    bool operator==(const Ignored&) const = default;
};
struct Measured {
    BenchSummary summary;
    bool operator==(const Measured&) const = default;
};
struct TimeLimitExceeded {
    bool operator==(const TimeLimitExceeded&) const = default;
};
}  // namespace outcome

using TestOutcome = std::variant<outcome::Passed, outcome::Failed, outcome::FailedWithMessage, outcome::Ignored,
                                 outcome::Measured, outcome::TimeLimitExceeded>;

// Failed, FailedWithMessage or TimeLimitExceeded.
bool is_failure(const TestOutcome& outcome);

// What a finished test tells beyond its outcome, for reports read by machines: the console reports
// show times only on request, and a failure's panic text only as part of the captured output.
struct ResultDetails {
    Duration elapsed;  // how long the body ran, measured whatever the options say; zero when not run
    std::optional<std::string> panic_message;  // the payload's text when the body panicked (or returned a failure text)
    bool operator==(const ResultDetails&) const = default;
};

// Sent from a finished test to the run loop, and handed to the reports.
struct TestCompletion {
    std::uint64_t test_index = 0;
    TestDescriptor descriptor;
    TestOutcome outcome;
    std::optional<ExecTime> exec_time;
    CapturedOutput captured_output;
    ResultDetails details = {};
};

// Helper for std::visit over the variants above.
template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace tavu::test
