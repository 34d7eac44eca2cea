/*
 * Checks how the survival settings are read from environment variables, both for values that are
 * accepted and for values that end the process. Each table entry is a set of variables that
 * read_with puts into a cleared environment before it calls read_survival_settings. Accepted sets
 * are compared as whole settings, so a field that changes unasked fails the case too. Malformed
 * ones run in a death test, since they exit with status 101.
 */
#include "supervision/survival_settings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "options/environment.hpp"
#include "runner/tests/support/main_thread_panic.hpp"
#include "runner/tests/support/scoped_env.hpp"

namespace tavu::test {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

SurvivalSettings read_with(const Env& variables) {
    ScopedEnv env;
    // Cleared first, so that a variable set for the test process itself, such as the build
    // system's time-out, can't leak into a case.
    for (const char* name :
         {ENV_SUPERVISE, ENV_TIMEOUT, ENV_RETRIES, ENV_BUILD_SYSTEM_TIMEOUT, ENV_PREMATURE_EXIT_FILE}) {
        env.unset(name);
    }
    for (const auto& [name, value] : variables) {
        if (value) env.set(name, *value);
    }
    return read_survival_settings();
}

TEST(SurvivalSettingsTest, ReadsEachVariable) {
    struct Case {
        Env env;
        SurvivalSettings settings;
    };
    const auto seconds = [](std::uint64_t secs, std::uint32_t nanos = 0) { return Duration{secs, nanos}; };
    // For the build system's time-out, a tenth of 10 s is 1 s, which leaves 9; a tenth of 300 s
    // would be 30 s, so the 5 s cap applies and leaves 295. Its unusable values ("soon", "0")
    // count as unset.
    const Case cases[] = {
        {{}, {}},
        {{{ENV_SUPERVISE, "1"}}, {.supervise = true}},
        {{{ENV_SUPERVISE, "0"}}, {}},
        {{{ENV_TIMEOUT, "2"}}, {.test_time_limit = seconds(2)}},
        {{{ENV_TIMEOUT, "0.25"}}, {.test_time_limit = seconds(0, 250'000'000)}},
        // The build system's time-out, a tenth of it (at most 5 s) earlier; ours wins when both are set.
        {{{ENV_BUILD_SYSTEM_TIMEOUT, "10"}}, {.run_time_limit = seconds(9)}},
        {{{ENV_BUILD_SYSTEM_TIMEOUT, "300"}}, {.run_time_limit = seconds(295)}},
        {{{ENV_BUILD_SYSTEM_TIMEOUT, "10"}, {ENV_TIMEOUT, "3"}}, {.test_time_limit = seconds(3)}},
        {{{ENV_BUILD_SYSTEM_TIMEOUT, "soon"}}, {}},
        {{{ENV_BUILD_SYSTEM_TIMEOUT, "0"}}, {}},
        {{{ENV_RETRIES, "3"}}, {.retries = 3}},
        {{{ENV_PREMATURE_EXIT_FILE, "/tmp/early"}}, {.premature_exit_file = "/tmp/early"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.env));
        EXPECT_EQ(read_with(c.env), c.settings);
    }
}

TEST(SurvivalSettingsDeathTest, AMalformedValueOfOursEndsTheProcessWithItsMessage) {
    // 0.0000000001 s is a tenth of a nanosecond, less than the smallest step of a Duration, so it
    // is refused like 0.
    const std::pair<Env, std::string> cases[] = {
        {{{ENV_TIMEOUT, "0"}}, "TAVU_TEST_TIMEOUT is `0`, should be a number of seconds above 0."},
        {{{ENV_TIMEOUT, "0.0000000001"}},
         "TAVU_TEST_TIMEOUT is `0.0000000001`, should be a number of seconds above 0."},
        {{{ENV_TIMEOUT, "2s"}}, "TAVU_TEST_TIMEOUT is `2s`, should be a number of seconds above 0."},
        {{{ENV_TIMEOUT, ""}}, "TAVU_TEST_TIMEOUT is ``, should be a number of seconds above 0."},
        {{{ENV_RETRIES, "-1"}}, "TAVU_TEST_RETRIES is `-1`, should be a number."},
    };
    for (const auto& [env, message] : cases) {
        SCOPED_TRACE(message);
        // A body that returns normally exits with 0, so a value wrongly accepted fails on the
        // status as well as on the message.
        EXPECT_EXIT(run_as_main_thread([&] { (void)read_with(env); }), ::testing::ExitedWithCode(101),
                    literal_pattern(message + "\n"));
    }
}

}  // namespace
}  // namespace tavu::test
