/*
 * Covers the small value types and helpers around a test: durations and their text, warn and
 * critical limits, name padding, termination codes, the grouping of outcomes into failures, and
 * the copying of static table entries into owned test cases. The parts are checked separately, but
 * the duration tests come first because the limits are built from durations. Times are kept as
 * whole seconds plus nanoseconds and become floating point when they are shown.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>

#include "records/duration.hpp"
#include "records/test_body.hpp"
#include "records/test_case.hpp"
#include "records/test_descriptor.hpp"
#include "records/test_outcome.hpp"
#include "records/time_limits.hpp"

namespace tavu::test {
namespace {

struct DisplayCase {
    Duration duration;
    // Also serves as the label of the case in failure traces.
    std::string exec_time;
    std::string run_time;
};

TEST(TimeDisplay, ExecTimeHasThreeDecimalsAndRunTimeTwo) {
    // The seconds and nanoseconds are joined into one double and then rounded, so 0.999999999 s
    // shows as 1.000s. At the largest count of seconds, 18446744073709551615, the double nearest
    // to the sum is 2 to the power 64, which is why the text ends in 616.
    const DisplayCase cases[] = {
        {Duration{0, 0}, "0.000s", "0.00s"},
        {Duration{61, 20'000'000}, "61.020s", "61.02s"},
        // The double nearest to 0.0005 lies just above it, so it rounds up.
        {Duration{0, 500'000}, "0.001s", "0.00s"},
        {Duration{0, 499'999}, "0.000s", "0.00s"},
        // 0.125 is exact in binary: a tie, rounded to the even digit.
        {Duration{0, 125'000'000}, "0.125s", "0.12s"},
        {Duration{1, 500'000'000}, "1.500s", "1.50s"},
        {Duration{2, 0}, "2.000s", "2.00s"},
        {Duration{0, 999'999'999}, "1.000s", "1.00s"},
        {Duration{std::numeric_limits<std::uint64_t>::max(), 999'999'999}, "18446744073709551616.000s",
         "18446744073709551616.00s"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.exec_time);
        EXPECT_EQ(to_string(ExecTime{c.duration}), c.exec_time);
        EXPECT_EQ(to_string(RunExecTime{c.duration}), c.run_time);
    }
}

TEST(TimeDisplay, DurationsFromOtherUnits) {
    // 61,020,000,000 ns splits into 61 whole seconds and a remainder of 20,000,000 ns.
    EXPECT_EQ(Duration::from_nanos(61'020'000'000), (Duration{61, 20'000'000}));
    EXPECT_EQ(Duration::from_millis(1'500), (Duration{1, 500'000'000}));
    EXPECT_EQ(Duration::from_signed_nanos(2'001'000'000), (Duration{2, 1'000'000}));
    // A negative count becomes zero. Without that, -5 would turn into an enormous time once stored
    // in the unsigned seconds.
    EXPECT_EQ(Duration::from_signed_nanos(-5), (Duration{0, 0}));
}

TEST(TimeLimitLevels, BothLevelsAreInclusiveAndCompareSecondsFirst) {
    const TimeLimits limits{Duration{1, 500'000'000}, Duration{3, 0}};
    struct LevelCase {
        Duration time;
        bool warn;
        bool critical;
    };
    // The nanoseconds count only when the seconds are equal: 2 s with 0 ns is over a warn level of
    // 1.5 s although 0 is less than 500,000,000. Being critical implies being at the warn level
    // too.
    const LevelCase cases[] = {
        {Duration{1, 499'999'999}, false, false},
        {Duration{1, 500'000'000}, true, false},
        {Duration{2, 0}, true, false},
        {Duration{2, 999'999'999}, true, false},
        {Duration{3, 0}, true, true},
        {Duration{4, 0}, true, true},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(to_string(ExecTime{c.time}));
        EXPECT_EQ(at_warn_level(c.time, limits), c.warn);
        EXPECT_EQ(at_critical_level(c.time, limits), c.critical);
    }
}

TEST(TimeLimitLevels, EachKindHasItsLimitsAndUnclassifiedHasFixedOnes) {
    // Six different values, so mixing up two kinds, or the warn and critical levels, gives a
    // mismatch.
    TimeReporting r;
    r.unit = {Duration{1, 0}, Duration{2, 0}};
    r.integration = {Duration{3, 0}, Duration{4, 0}};
    r.doc = {Duration{5, 0}, Duration{6, 0}};
    EXPECT_EQ(limits_for(TestKind::Unit, r), r.unit);
    EXPECT_EQ(limits_for(TestKind::Integration, r), r.integration);
    EXPECT_EQ(limits_for(TestKind::Doc, r), r.doc);
    // Stays at 60 s and 120 s whatever the settings hold.
    EXPECT_EQ(limits_for(TestKind::Unclassified, r), (TimeLimits{Duration{60, 0}, Duration{120, 0}}));
}

TEST(PadTestName, PadsOnlyBenchmarkStyleNamesAndNeverShortens) {
    struct PadCase {
        const char* name;
        std::size_t width;
        NamePad pad;
        std::string want;
    };
    // The width is a minimum: "abc" at width 10 gets seven spaces, while a name of ten or more
    // bytes comes back as it is. Unpadded ignores the width.
    const PadCase cases[] = {
        {"abc", 10, NamePad::PadRight, "abc       "},
        {"abc", 10, NamePad::Unpadded, "abc"},
        {"abcdefghijkl", 10, NamePad::PadRight, "abcdefghijkl"},
        {"abcdefghij", 10, NamePad::PadRight, "abcdefghij"},
        {"abc", 0, NamePad::PadRight, "abc"},
        // Lengths are bytes: the two-byte "ä" takes two columns of padding.
        {"ä", 4, NamePad::PadRight, "ä  "},
    };
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestDescriptor d;
        d.name = c.name;
        EXPECT_EQ(pad_test_name(d, c.width, c.pad), c.want);
    }
}

TEST(TerminationResult, ZeroIsSuccessAnythingElseNamesTheCode) {
    EXPECT_TRUE(termination_result(0).ok());
    // A negative code is a failure too, and its sign is kept in the text.
    for (const auto& [code, text] : {std::pair<int, std::string>{1, "1"}, {101, "101"}, {-3, "-3"}}) {
        const BodyResult result = termination_result(code);
        // Stops the test if the result is a success, before the failure text is dereferenced
        // below.
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(*result.failure_text(), "the test returned a termination value with a non-zero status code (" + text +
                                              ") which indicates a failure");
    }
}

TEST(TestOutcomes, FailedCountCoversTheThreeFailingOutcomes) {
    EXPECT_FALSE(is_failure(outcome::Passed{}));
    EXPECT_TRUE(is_failure(outcome::Failed{}));
    EXPECT_TRUE(is_failure(outcome::FailedWithMessage{"m"}));
    EXPECT_FALSE(is_failure(outcome::Ignored{}));
    EXPECT_FALSE(is_failure(outcome::Measured{}));
    EXPECT_TRUE(is_failure(outcome::TimeLimitExceeded{}));
}

// These two only supply addresses for the table entries; the test compares the pointers and does
// not call the functions itself.
BodyResult table_body() { return BodyResult::success(); }
BodyResult table_bench(BenchContext&) { return BodyResult::success(); }

TEST(StaticTable, EntriesBecomeOwnedTestCases) {
    StaticTestCase entry;
    entry.descriptor.name = "suite::case";
    entry.descriptor.ignore = true;
    entry.descriptor.ignore_message = "needs hardware";
    entry.descriptor.source_file = "tests/suite.cpp";
    entry.descriptor.start_line = 5;
    entry.descriptor.start_col = 4;
    entry.descriptor.end_line = 5;
    entry.descriptor.end_col = 15;
    // The table keeps the flag and the message in separate fields; the copy joins them into a
    // single ExpectedWithMessage.
    entry.descriptor.should_panic = StaticTestDescriptor::ShouldPanic::YesWithMessage;
    entry.descriptor.expected_message = "overflow";
    entry.descriptor.no_run = true;
    entry.descriptor.kind = TestKind::Integration;
    entry.body = TestFunction{&table_body};

    TestDescriptor want;
    want.name = "suite::case";
    want.ignore = true;
    want.ignore_message = "needs hardware";
    want.source_file = "tests/suite.cpp";
    want.start_line = 5;
    want.start_col = 4;
    want.end_line = 5;
    want.end_col = 15;
    want.panic_expectation = ExpectedWithMessage{"overflow"};
    want.no_run = true;
    want.kind = TestKind::Integration;

    const TestCase copied = to_test_case(entry);
    EXPECT_EQ(copied.descriptor, want);
    // Stops here on a wrong alternative, since std::get would otherwise throw.
    ASSERT_TRUE(std::holds_alternative<TestFunction>(copied.body));
    EXPECT_EQ(std::get<TestFunction>(copied.body).function, &table_body);

    // The entry's expected_message is still "overflow", but with a plain Yes it must be left out
    // and the result is Expected without a text.
    entry.descriptor.should_panic = StaticTestDescriptor::ShouldPanic::Yes;
    entry.descriptor.ignore_message.reset();
    entry.body = BenchFunction{&table_bench};
    const TestCase bench = to_test_case(entry);
    EXPECT_EQ(bench.descriptor.panic_expectation, PanicExpectation{Expected{}});
    EXPECT_EQ(bench.descriptor.ignore_message, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<BenchFunction>(bench.body));
    EXPECT_EQ(std::get<BenchFunction>(bench.body).function, &table_bench);
    EXPECT_TRUE(is_benchmark_body(bench.body));
    // The entry's body has since been replaced by a benchmark, so this also shows that the first
    // copy kept its own.
    EXPECT_FALSE(is_benchmark_body(copied.body));
}

}  // namespace
}  // namespace tavu::test
