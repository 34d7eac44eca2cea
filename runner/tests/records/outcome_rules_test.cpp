/*
 * Checks how a test's final outcome is decided from what it expected, how its body ended and how
 * long it took. The inputs to decide_outcome are a descriptor, a pointer to the panic payload that
 * is null when the body returned, optional time settings, an optional measured time and, for C++
 * exceptions, the thrown exception. The tables first vary the expectation and the ending, then the
 * exception type, then the time limits. The last test combines them to show that the time limit is
 * applied after the other rules and replaces nothing but a pass.
 */
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "records/duration.hpp"
#include "records/outcome_rules.hpp"
#include "records/panic_payload.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "records/time_limits.hpp"
#include "runner/tests/support/record_printing.hpp"

namespace tavu::test {
namespace {

TestDescriptor described(PanicExpectation expectation, std::string source_file = "tests/a") {
    TestDescriptor d;
    d.name = "a::b";
    d.source_file = std::move(source_file);
    d.start_line = 12;
    d.start_col = 8;
    d.end_line = 12;
    d.end_col = 11;
    d.panic_expectation = std::move(expectation);
    d.kind = TestKind::Unit;
    return d;
}

// A payload whose text the substring rules can search.
PanicPayload text(std::string s) { return PanicPayload{std::move(s)}; }
// A payload that carries a value instead of text. Messages identify it by the type name given
// here, so the expected texts say `int` and the 7 never shows.
PanicPayload opaque_i32() { return PanicPayload{OpaquePayload{"int", std::make_shared<int>(7), &typeid(int)}}; }

struct PanicCase {
    const char* label;
    TestDescriptor descriptor;
    // Empty when the body returned normally. An empty text is still a payload, so a panic with ""
    // counts as a panic.
    std::optional<PanicPayload> payload;
    TestOutcome want;
};

TEST(DecideOutcome, PanicExpectationAgainstHowTheBodyEnded) {
    // The substring is looked for as one unbroken, case-sensitive run: "abc" is found in "xxabcxx"
    // but not in "xABCx" or "ab c". An empty substring matches any text, yet a payload that is not
    // text still fails, because the kind of payload is checked before the search. Texts inside the
    // messages are quoted and escaped, which is why the expected strings carry doubled
    // backslashes.
    const std::vector<PanicCase> cases = {
        {"must not panic, returns", described(NotExpected{}), std::nullopt, outcome::Passed{}},
        // The failure text is not carried: it is already in the captured panic report.
        {"must not panic, panics with text", described(NotExpected{}), text("boom"), outcome::Failed{}},
        {"must not panic, panics with a value", described(NotExpected{}), opaque_i32(), outcome::Failed{}},
        {"must panic, returns", described(Expected{}), std::nullopt,
         outcome::FailedWithMessage{"test did not panic as expected at tests/a:12:8"}},
        {"must panic, returns, no source file", described(Expected{}, ""), std::nullopt,
         outcome::FailedWithMessage{"test did not panic as expected"}},
        {"must panic, panics with text", described(Expected{}), text("boom"), outcome::Passed{}},
        {"must panic, panics with a value", described(Expected{}), opaque_i32(), outcome::Passed{}},
        {"must panic with abc, returns", described(ExpectedWithMessage{"abc"}), std::nullopt,
         outcome::FailedWithMessage{"test did not panic as expected at tests/a:12:8"}},
        {"must panic with abc, returns, no source file", described(ExpectedWithMessage{"abc"}, ""), std::nullopt,
         outcome::FailedWithMessage{"test did not panic as expected"}},
        {"must panic with abc, text contains it", described(ExpectedWithMessage{"abc"}), text("xxabcxx"),
         outcome::Passed{}},
        {"must panic with abc, text is exactly it", described(ExpectedWithMessage{"abc"}), text("abc"),
         outcome::Passed{}},
        {"must panic with abc, other text", described(ExpectedWithMessage{"abc"}), text("xyz"),
         outcome::FailedWithMessage{"panic did not contain expected string\n"
                                    "      panic message: \"xyz\"\n"
                                    " expected substring: \"abc\""}},
        {"must panic with abc, comparison is case-sensitive", described(ExpectedWithMessage{"abc"}), text("xABCx"),
         outcome::FailedWithMessage{"panic did not contain expected string\n"
                                    "      panic message: \"xABCx\"\n"
                                    " expected substring: \"abc\""}},
        {"must panic with abc, pieces apart do not count", described(ExpectedWithMessage{"abc"}), text("ab c"),
         outcome::FailedWithMessage{"panic did not contain expected string\n"
                                    "      panic message: \"ab c\"\n"
                                    " expected substring: \"abc\""}},
        {"both texts are quoted", described(ExpectedWithMessage{"say \"hi\"\n"}), text("line\tone\\"),
         outcome::FailedWithMessage{"panic did not contain expected string\n"
                                    "      panic message: \"line\\tone\\\\\"\n"
                                    " expected substring: \"say \\\"hi\\\"\\n\""}},
        {"must panic with abc, panics with a value", described(ExpectedWithMessage{"abc"}), opaque_i32(),
         outcome::FailedWithMessage{"expected panic with string value,\n"
                                    " found non-string value: `int`\n"
                                    "     expected substring: \"abc\""}},
        {"empty substring, any text", described(ExpectedWithMessage{""}), text("anything"), outcome::Passed{}},
        {"empty substring, empty text", described(ExpectedWithMessage{""}), text(""), outcome::Passed{}},
        {"empty substring, a value", described(ExpectedWithMessage{""}),
         PanicPayload{
             OpaquePayload{"std::vector<int>", std::make_shared<std::vector<int>>(1, 1), &typeid(std::vector<int>)}},
         outcome::FailedWithMessage{"expected panic with string value,\n"
                                    " found non-string value: `std::vector<int>`\n"
                                    "     expected substring: \"\""}},
    };
    for (const PanicCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Points into the case itself, so it stays valid for both calls below. Null stands for a
        // body that returned.
        const PanicPayload* payload = c.payload ? &*c.payload : nullptr;
        // The thrown exception is left out here, so a payload in this table counts as a plain
        // panic. The second call adds a time of 10,000 s, far over any limit used in these tests,
        // and must give the same outcome.
        EXPECT_EQ(decide_outcome(c.descriptor, payload, std::nullopt, std::nullopt), c.want);
        // Measuring without fail-on-excess never changes the result.
        EXPECT_EQ(decide_outcome(c.descriptor, payload, TimeReporting{}, ExecTime{Duration{10'000, 0}}), c.want);
    }
}

// Called inside a handler, as an expectation's matcher is.
bool is_range_error() {
    try {
        // Rethrows the exception being handled so that the handlers below can test its type.
        // Outside a handler there is nothing to rethrow and the program would terminate.
        throw;
    } catch (const std::range_error&) {
        // Catching by reference to the base also accepts types derived from std::range_error.
        return true;
    } catch (...) {
        // Swallows any other exception, so a mismatch is reported as false and does not escape
        // from the matcher.
        return false;
    }
}

TEST(DecideOutcome, ExpectedExceptionTypeThenText) {
    // Without a text, the type alone decides.
    const ExpectedException any_text{"std::range_error", &is_range_error, std::nullopt};
    const ExpectedException with_text{"std::range_error", &is_range_error, "abc"};
    const ThrownException range{"std::range_error", std::make_exception_ptr(std::range_error("xabcx"))};
    // Its text holds the wanted "abc" but its type is wrong; std::runtime_error is the base of
    // std::range_error, and a base does not match an expectation of the derived type.
    const ThrownException runtime{"std::runtime_error", std::make_exception_ptr(std::runtime_error("abc"))};
    // A thrown int has no text, so its message ends after the type name with no quoted part.
    const ThrownException number{"int", std::make_exception_ptr(7)};
    const struct {
        const char* label;
        ExpectedException expectation;
        std::optional<PanicPayload> payload;
        // Null both when the body returned and when it panicked; the payload tells the two apart.
        const ThrownException* thrown;
        TestOutcome want;
    } cases[] = {
        {"returns", any_text, std::nullopt, nullptr,
         outcome::FailedWithMessage{"test did not panic as expected at tests/a:12:8"}},
        {"throws the type", any_text, text("xabcx"), &range, outcome::Passed{}},
        {"throws the type with the text", with_text, text("xabcx"), &range, outcome::Passed{}},
        {"throws the type without the text", with_text, text("xyz"), &range,
         outcome::FailedWithMessage{"panic did not contain expected string\n"
                                    "      panic message: \"xyz\"\n"
                                    " expected substring: \"abc\""}},
        {"throws another type, even with the text", with_text, text("abc"), &runtime,
         outcome::FailedWithMessage{"expected an exception of type `std::range_error`,\n"
                                    " found an exception of type `std::runtime_error`: \"abc\""}},
        {"throws what is not an exception", any_text, opaque_i32(), &number,
         outcome::FailedWithMessage{"expected an exception of type `std::range_error`,\n"
                                    " found an exception of type `int`"}},
        {"panics", any_text, text("boom"), nullptr,
         outcome::FailedWithMessage{"expected an exception of type `std::range_error`,\n found a panic: \"boom\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const PanicPayload* payload = c.payload ? &*c.payload : nullptr;
        // The expectation is turned into a whole descriptor here. No time is given, so the type
        // and text rules alone settle the outcome.
        EXPECT_EQ(decide_outcome(described(c.expectation), payload, std::nullopt, std::nullopt, c.thrown), c.want);
    }
}

// Each pair is a warn level followed by a critical level. The three kinds get different values so
// that a case fails if the limits of another kind are used.
TimeReporting failing_on_excess() {
    TimeReporting r;
    r.fail_on_excess = true;
    r.unit = {Duration::from_millis(10), Duration::from_millis(20)};
    r.integration = {Duration{1, 0}, Duration{2, 0}};
    r.doc = {Duration{3, 0}, Duration{4, 0}};
    return r;
}

struct TimeCase {
    const char* label;
    TestKind kind;
    // Empty means no time reporting at all, which is a separate case from reporting with
    // fail_on_excess off.
    std::optional<TimeReporting> reporting;
    std::optional<Duration> time;
    TestOutcome want;
};

TEST(DecideOutcome, TimeLimitTurnsOnlyAPassIntoAFailure) {
    const TimeReporting excess = failing_on_excess();
    // Same limits with the switch off, so the 3600 s case passes because of the switch and not
    // because of other numbers.
    TimeReporting no_excess = excess;
    no_excess.fail_on_excess = false;
    // The critical limit is inclusive: for an integration test 2 s exactly fails, and one
    // nanosecond less passes. Reaching the warn level of 1 s changes nothing. The doc case at just
    // under 4 s is over the integration limit of 2 s and still passes, and an unclassified test is
    // held to 120 s whatever the settings say.
    const std::vector<TimeCase> cases = {
        {"integration at its critical limit", TestKind::Integration, excess, Duration{2, 0},
         outcome::TimeLimitExceeded{}},
        {"integration one nanosecond under", TestKind::Integration, excess, Duration{1, 999'999'999},
         outcome::Passed{}},
        {"integration far over", TestKind::Integration, excess, Duration{3600, 0}, outcome::TimeLimitExceeded{}},
        {"unit uses its own limit", TestKind::Unit, excess, Duration::from_millis(20), outcome::TimeLimitExceeded{}},
        {"unit just under its own limit", TestKind::Unit, excess, Duration::from_nanos(19'999'999), outcome::Passed{}},
        {"doc uses its own limit", TestKind::Doc, excess, Duration{4, 0}, outcome::TimeLimitExceeded{}},
        {"doc under its limit but over the others", TestKind::Doc, excess, Duration{3, 999'999'999}, outcome::Passed{}},
        {"unclassified ignores the configured limits", TestKind::Unclassified, excess, Duration{119, 999'999'999},
         outcome::Passed{}},
        {"unclassified at 120 s", TestKind::Unclassified, excess, Duration{120, 0}, outcome::TimeLimitExceeded{}},
        {"at the warn level only", TestKind::Integration, excess, Duration{1, 0}, outcome::Passed{}},
        {"no fail-on-excess", TestKind::Integration, no_excess, Duration{3600, 0}, outcome::Passed{}},
        {"no measured time", TestKind::Integration, excess, std::nullopt, outcome::Passed{}},
        {"no time reporting", TestKind::Unclassified, std::nullopt, Duration{3600, 0}, outcome::Passed{}},
    };
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // With no panic expected and a null payload below, the result before the time rule is a
        // pass, so a different outcome can come only from the limit.
        TestDescriptor d = described(NotExpected{});
        d.kind = c.kind;
        std::optional<ExecTime> time;
        // Stays empty when the case has no time, and then the limit can't apply even with
        // fail_on_excess on.
        if (c.time) time = ExecTime{*c.time};
        EXPECT_EQ(decide_outcome(d, nullptr, c.reporting, time), c.want);
    }
}

TEST(DecideOutcome, SlowFailuresKeepTheirOwnOutcome) {
    const TimeReporting excess = failing_on_excess();
    // The descriptors here are unit tests with a critical limit of 20 ms, so an hour is over it in
    // each call.
    const ExecTime slow{Duration{3600, 0}};
    const PanicPayload boom = text("boom");
    // Stays Failed: reporting the excess here would hide the panic as the reason.
    EXPECT_EQ(decide_outcome(described(NotExpected{}), &boom, excess, slow), TestOutcome{outcome::Failed{}});
    EXPECT_EQ(decide_outcome(described(Expected{}), nullptr, excess, slow),
              TestOutcome{outcome::FailedWithMessage{"test did not panic as expected at tests/a:12:8"}});
    // A required panic that happened is a pass, and so the time limit applies to it.
    EXPECT_EQ(decide_outcome(described(Expected{}), &boom, excess, slow), TestOutcome{outcome::TimeLimitExceeded{}});
}

}  // namespace
}  // namespace tavu::test
