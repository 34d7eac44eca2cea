/*
 * Checks how warn and critical time limits are read from text such as "300,1000", given in
 * milliseconds. parse_time_limits is tested as a plain function that returns limits or a message.
 * read_time_limits is tested on top of the environment: it chooses the variable by test kind,
 * falls back to a default for that kind, and ends the process when the value is malformed.
 */
#include <gtest/gtest.h>

#include <string>

#include "options/environment.hpp"
#include "options/run_options.hpp"
#include "options/time_limits_env.hpp"
#include "runner/tests/support/main_thread_panic.hpp"
#include "runner/tests/support/scoped_env.hpp"

namespace tavu::test {
namespace {

TimeLimits millis(std::uint64_t warn, std::uint64_t critical) {
    return {Duration::from_millis(warn), Duration::from_millis(critical)};
}

TEST(TimeLimitsEnvTest, ParsesWarnAndCriticalOrSaysWhatIsWrong) {
    struct Case {
        std::string value;
        std::optional<TimeLimits> limits;
        std::string error;
    };
    // Text is split at the first comma only, so "1,2,3" complains about "2,3". The warn part is
    // checked first, which is why "x,y" reports x, and spaces are not trimmed. Equal limits are
    // allowed. The largest 64-bit number of milliseconds becomes 18446744073709551 seconds and 615
    // million nanoseconds, so the conversion must not pass through a 64-bit nanosecond total.
    const Case cases[] = {
        {"300,1000", millis(300, 1000), ""},
        {"+5,5", millis(5, 5), ""},
        {"0,0", millis(0, 0), ""},
        {"1500,18446744073709551615", TimeLimits{Duration{1, 500'000'000}, Duration{18446744073709551u, 615'000'000}},
         ""},
        {"300", std::nullopt, "Duration variable V expected to have 2 numbers separated by comma, but got 300"},
        {"", std::nullopt, "Duration variable V expected to have 2 numbers separated by comma, but got "},
        {"x,1", std::nullopt, "Duration value in variable V is expected to be a number, but got x"},
        {"x,y", std::nullopt, "Duration value in variable V is expected to be a number, but got x"},
        {"1,", std::nullopt, "Duration value in variable V is expected to be a number, but got "},
        {"1,2,3", std::nullopt, "Duration value in variable V is expected to be a number, but got 2,3"},
        {" 1,2", std::nullopt, "Duration value in variable V is expected to be a number, but got  1"},
        {"300,200", std::nullopt, "Test execution warn time should be less or equal to the critical time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto parsed = parse_time_limits("V", c.value);
        // This has to stop the case on a mismatch, because the lines below read the value or the
        // error without checking again.
        ASSERT_EQ(parsed.has_value(), c.limits.has_value());
        if (c.limits) {
            EXPECT_EQ(*parsed, *c.limits);
        } else {
            EXPECT_EQ(parsed.error(), c.error);
        }
    }
}

TEST(TimeLimitsEnvTest, ReadsEachKindFromItsOwnVariable) {
    ScopedEnv env;
    // The three kinds cover a valid value, an unset variable and bytes that are not text. The last
    // falls back to the default although it has a comma.
    env.set(ENV_TIME_UNIT, "10,20").unset(ENV_TIME_INTEGRATION).set(ENV_TIME_DOC, "\x80,\x80");
    EXPECT_EQ(read_time_limits(TestKind::Unit), millis(10, 20));
    EXPECT_EQ(read_time_limits(TestKind::Integration), millis(500, 1000));
    EXPECT_EQ(read_time_limits(TestKind::Doc), millis(500, 1000));  // not text: the default
    // Swapping which variable is set shows that each call reads the environment afresh, and that
    // unit tests have a shorter default, 50 and 100, than the other kinds.
    env.set(ENV_TIME_INTEGRATION, "1,2").unset(ENV_TIME_UNIT);
    EXPECT_EQ(read_time_limits(TestKind::Unit), millis(50, 100));
    EXPECT_EQ(read_time_limits(TestKind::Integration), millis(1, 2));
}

TEST(TimeLimitsEnvDeathTest, MalformedVariableEndsTheProcessWithItsMessage) {
    struct Case {
        TestKind kind;
        const char* variable;
        std::string value;
        std::string message;
    };
    // Each kind meets a different fault: no comma, a part that is not a number, and limits in the
    // wrong order. The message for the last one does not name the variable.
    const Case cases[] = {
        {TestKind::Integration, ENV_TIME_INTEGRATION, "300",
         "Duration variable TAVU_TEST_TIME_INTEGRATION expected to have 2 numbers separated by comma, but got 300"},
        {TestKind::Unit, ENV_TIME_UNIT, "1,x",
         "Duration value in variable TAVU_TEST_TIME_UNIT is expected to be a number, but got x"},
        {TestKind::Doc, ENV_TIME_DOC, "300,200",
         "Test execution warn time should be less or equal to the critical time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ScopedEnv env;
        env.set(c.variable, c.value);
        EXPECT_EXIT(run_as_main_thread([&] { (void)read_time_limits(c.kind); }), ::testing::ExitedWithCode(101),
                    literal_pattern(c.message + "\n"));
    }
}

}  // namespace
}  // namespace tavu::test
