/*
 * Checks decisions that depend on the process's surroundings: the default number of threads and
 * whether output is coloured. The thread tests vary the environment variable and the affinity
 * mask, with the mask change and the fatal cases run in child processes. The colour test switches
 * standard output between a pseudo-terminal, held by StdoutOnTerminal, and a capture file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "options/available_processors.hpp"
#include "options/color_choice.hpp"
#include "options/environment.hpp"
#include "options/run_options.hpp"
#include "options/thread_count.hpp"
#include "runner/tests/support/main_thread_panic.hpp"
#include "runner/tests/support/scoped_env.hpp"

namespace tavu::test {
namespace {

TEST(DefaultThreadCountTest, VariableGivesTheCount) {
    ScopedEnv env;
    env.set(ENV_THREADS, "3");
    EXPECT_EQ(default_thread_count(), 3u);
    env.set(ENV_THREADS, "+12");
    EXPECT_EQ(default_thread_count(), 12u);
}

TEST(DefaultThreadCountTest, WithoutTheVariableTheProcessorsInTheAffinityMaskBound) {
    ScopedEnv env;
    env.unset(ENV_THREADS);
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const std::size_t count = default_thread_count();
    EXPECT_GE(count, 1u);
    // The mask is only an upper bound, so a smaller count is accepted here; the next check ties it
    // to available_processors, with one thread when that gives no value.
    EXPECT_LE(count, static_cast<std::size_t>(CPU_COUNT(&set)));
    EXPECT_EQ(count, available_processors().value_or(1));
    env.set(ENV_THREADS, "\xff");  // not text counts as unset
    EXPECT_EQ(default_thread_count(), count);
}

// The child's exit code carries the thread count. It keeps the first processor already allowed,
// since processor 0 may be outside the mask, and clears the variable first because that would
// decide the count instead.
TEST(DefaultThreadCountTest, NarrowerAffinityMaskGivesFewerThreads) {
    // Run in a child so the narrowed mask stays there.
    EXPECT_EXIT(
        {
            ::unsetenv(ENV_THREADS);
            cpu_set_t set;
            CPU_ZERO(&set);
            ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
            int first = 0;
            while (!CPU_ISSET(first, &set)) ++first;
            CPU_ZERO(&set);
            CPU_SET(first, &set);
            ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
            std::_Exit(static_cast<int>(default_thread_count()));
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(DefaultThreadCountDeathTest, MalformedVariableEndsTheProcess) {
    // An empty value is malformed, not unset. The last value is 2^64, one more than a 64-bit count
    // can hold.
    for (const char* value : {"0", "", "+0", "-1", "two", "18446744073709551616"}) {
        SCOPED_TRACE(value);
        ScopedEnv env;
        env.set(ENV_THREADS, value);
        EXPECT_EXIT(
            run_as_main_thread([] { (void)default_thread_count(); }), ::testing::ExitedWithCode(101),
            literal_pattern("TAVU_TEST_THREADS is `" + std::string(value) + "`, should be a positive integer.\n"));
    }
}

// Points standard output at a new pseudo-terminal for the object's lifetime.
class StdoutOnTerminal {
public:
    StdoutOnTerminal() {
        // Text still in the buffer belongs to the old standard output and has to leave before the
        // descriptor is switched.
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        // The terminal side can be opened only after grantpt and unlockpt. A return here or below
        // leaves ok_ false, so a test must check ok() before relying on the terminal.
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        const int terminal = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        if (terminal < 0) return;
        ok_ = ::dup2(terminal, STDOUT_FILENO) == STDOUT_FILENO;
        ::close(terminal);
    }
    ~StdoutOnTerminal() {
        // Flushing first sends pending text to the terminal rather than to the restored output.
        // The master is closed last, while nothing on standard output needs it any more.
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return ok_; }

private:
    int saved_ = -1;
    int master_ = -1;
    bool ok_ = false;
};

TEST(ColorEnabledTest, FollowsTheChoiceAndForAutoTheTerminalWithCaptureOn) {
    RunOptions options;
    const auto decide = [&](ColorChoice color, bool no_capture) {
        options.color = color;
        options.no_capture = no_capture;
        return color_enabled(options);
    };
    {
        StdoutOnTerminal terminal;
        ASSERT_TRUE(terminal.ok());
        EXPECT_TRUE(decide(ColorChoice::Auto, false));
        EXPECT_FALSE(decide(ColorChoice::Auto, true));
        EXPECT_FALSE(decide(ColorChoice::Never, false));
        EXPECT_TRUE(decide(ColorChoice::Always, true));
    }
    ::testing::internal::CaptureStdout();  // a file, not a terminal
    // Both answers are stored and checked only after the capture ends, so that a failure message
    // is not swallowed by it.
    const bool auto_on_pipe = decide(ColorChoice::Auto, false);
    const bool always_on_pipe = decide(ColorChoice::Always, false);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(auto_on_pipe);
    EXPECT_TRUE(always_on_pipe);
}

}  // namespace
}  // namespace tavu::test
