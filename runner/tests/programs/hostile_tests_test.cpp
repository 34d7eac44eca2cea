// Tests that attack the whole process (hostile_suite), each beside ordinary tests with one and two
// threads: the run ends as it must (101, or death by the same signal), the hostile test is named
// and its captured output kept, and every ordinary result that was due is reported exactly once.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "runner/tests/support/fixture_launch.hpp"
#include "runner/tests/support/program_run.hpp"
#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test::testing {
namespace {

constexpr const char* EXIT_HEADLINE =
    "\nerror: the process was ended from inside a test while these tests were running:\n";
constexpr const char* SENTINEL = "waits::until_the_end";
const std::vector<std::string> CALM = {"calm::one", "calm::two", "calm::three"};
const std::vector<std::string> QUIET = {"quiet::one", "quiet::two"};

std::string signal_headline(int signal, const char* name) {
    return "\nerror: signal " + std::to_string(signal) + " (" + name + ") while these tests were running:\n";
}

struct Row {
    const char* test;   // under hostile::
    int exit_code = 0;  // when `signal` is 0
    int signal = 0;     // the signal the process must die by
    // The report of the running tests on standard error, for a test that ends the process; empty
    // for one that leaves it running (the `quiet::` tests then run after it).
    std::string headline;
    // Any further text the run must show (standard output or error; on standard error, before the
    // report of the running tests).
    std::string also_shown;
    // A sanitizer takes over this signal (or the stack overflow) with its own report and status.
    bool sanitizer_owns_signal = false;
    bool benchmarks = false;
};

const Row ROWS[] = {
    {"calls_exit", 101, 0, EXIT_HEADLINE, "", false, false},
    {"calls_quick_exit", 101, 0, EXIT_HEADLINE, "", false, false},
    {"writes_through_null", 0, SIGSEGV, signal_headline(SIGSEGV, "SIGSEGV"), "", true, false},
    {"aborts", 0, SIGABRT, signal_headline(SIGABRT, "SIGABRT"), "", false, false},
    {"divides_by_zero", 0, SIGFPE, signal_headline(SIGFPE, "SIGFPE"), "", true, false},
    {"panics_on_its_thread", 0, SIGABRT, signal_headline(SIGABRT, "SIGABRT"),
     "\nthe thread ending the process was started by test `hostile::panics_on_its_thread`\n"
     "thread caused non-unwinding panic. aborting.\n",
     false, false},
    // The runner's abort text, not the C++ runtime's "terminate called without an active exception".
    {"panics_in_destructor_while_panicking", 0, SIGABRT, signal_headline(SIGABRT, "SIGABRT"),
     "\nthread caused non-unwinding panic. aborting.\n", false, false},
    // The overflow message keeps its text and comes first.
    {"overflows_its_stack", 0, SIGABRT, signal_headline(SIGABRT, "SIGABRT"),
     "has overflowed its stack\nfatal runtime error: stack overflow, aborting\n", true, false},
    {"closes_stdout", 0, 0, "", "hostile::closes_stdout printed after closing\n", false, false},
    {"replaces_stdout_and_restores_it", 0, 0, "", "", false, false},
    {"replaces_stdout_with_dev_null", 0, 0, "", "", false, false},
    {"sets_locale", 0, 0, "", "", false, true},
    {"throws_text", 101, 0, "", "\ntext thrown as the message\n", false, false},
};

struct Case {
    const Row* row;
    int threads;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.row->test << " with " << c.threads << " threads"; }

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

class HostileTests : public ::testing::TestWithParam<Case> {
protected:
    // A locale whose decimal separator is a comma, built once for the locale rows (LOCPATH).
    static void SetUpTestSuite() {
        locales_ = std::make_unique<TempDirectory>();
        ProgramLaunch localedef;
        localedef.path = "/usr/bin/localedef";
        localedef.args = {"-i", "de_DE", "-f", "UTF-8", locales_->path("de_DE.UTF-8")};
        const ProgramRun built = run_program(localedef);
        locale_error_ = built.exited() && built.exit_code() == 0 ? "" : "localedef failed:\n" + built.err;
    }
    static void TearDownTestSuite() { locales_.reset(); }

    static std::unique_ptr<TempDirectory> locales_;
    static std::string locale_error_;
};

std::unique_ptr<TempDirectory> HostileTests::locales_;
std::string HostileTests::locale_error_;

TEST_P(HostileTests, RunEndsAsItMustAndKeepsTheEvidence) {
    const Row& row = *GetParam().row;
    const int threads = GetParam().threads;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (row.sanitizer_owns_signal) GTEST_SKIP() << "the sanitizer handles this signal with its own report and status";
#endif
    const bool ends_process = !row.headline.empty();
    const std::string hostile = std::string("hostile::") + row.test;
    if (row.benchmarks) {
        ASSERT_EQ(locale_error_, "");
    }

    std::vector<std::string> args = {"--exact", "--test-threads", std::to_string(threads)};
    if (!ends_process) args.push_back("--show-output");
    if (row.benchmarks) args.insert(args.end(), {"--bench", "--test", "quiet::sums"});
    args.insert(args.end(), CALM.begin(), CALM.end());
    args.push_back(hostile);
    std::map<std::string, std::optional<std::string>> env = {{"LOCPATH", locales_->path("")}};
    if (ends_process) {
        // With two threads the sentinel runs beside the hostile test, which waits for it to start.
        if (threads == 2) {
            args.push_back(SENTINEL);
            env["TAVU_HOSTILE_WAIT_FOR"] = SENTINEL;
        }
    } else {
        args.insert(args.end(), QUIET.begin(), QUIET.end());
        if (threads == 2) env["TAVU_HOSTILE_WAIT_FOR"] = QUIET.front();
    }
    const ProgramRun run = run_program(fixture_launch(args, env, TAVU_HOSTILE_SUITE));
    const std::string everything = run.out + run.err;
    const std::string shown = "stdout:\n" + run.out + "\nstderr:\n" + run.err;

    if (row.signal != 0) {
        EXPECT_TRUE(run.killed_by(row.signal)) << "wait status " << run.wait_status << "\n" << shown;
    } else {
        EXPECT_TRUE(run.exited() && run.exit_code() == row.exit_code) << "wait status " << run.wait_status << "\n"
                                                                      << shown;
    }
    // What the test printed before its act, exactly once: in the report of the running tests or
    // (an abort after a panic) flushed ahead of it, or in the report's output section.
    EXPECT_EQ(count_of(everything, hostile + " printed this\n"), 1u) << shown;
    if (!row.also_shown.empty()) {
        EXPECT_NE(everything.find(row.also_shown), std::string::npos) << shown;
    }

    EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << shown;

    std::vector<std::string> ordinary = CALM;
    if (ends_process) {
        EXPECT_NE(run.err.find(row.headline), std::string::npos) << shown;
        if (!row.also_shown.empty() && run.err.find(row.also_shown) != std::string::npos) {
            EXPECT_LT(run.err.find(row.also_shown), run.err.find(row.headline)) << shown;
        }
        EXPECT_NE(run.err.find("\n    " + hostile + "\n"), std::string::npos) << shown;
        EXPECT_NE(run.err.find("\n---- " + hostile + " output so far ----\n"), std::string::npos) << shown;
        if (threads == 2) {
            EXPECT_NE(run.err.find("\n    " + std::string(SENTINEL) + "\n"), std::string::npos) << shown;
        }
        EXPECT_EQ(count_of(run.out, "\ntest result: "), 0u) << shown;
    } else {
        ordinary.insert(ordinary.end(), QUIET.begin(), QUIET.end());
        EXPECT_EQ(count_of(run.out, "\ntest result: "), 1u) << shown;
        // Every ordinary test's output is shown too, however the hostile test left the streams.
        for (const std::string& name : ordinary) {
            EXPECT_EQ(count_of(run.out, "---- " + name + " stdout ----\n" + name + " printed this\n"), 1u) << shown;
        }
    }
    for (const std::string& name : ordinary) {
        EXPECT_EQ(count_of(run.out, "\ntest " + name + " ... ok\n"), 1u) << name << "\n" << shown;
    }
    if (row.benchmarks) {
        // The benchmark runs after the locale changed; its numbers keep their decimal point.
        EXPECT_TRUE(
            std::regex_search(run.out, std::regex("\ntest quiet::sums \\.\\.\\. bench: +[0-9,]*[0-9]\\.[0-9]{2} "
                                                  "ns/iter \\(\\+/- [0-9,]*[0-9]\\.[0-9]{2}\\)\n")))
            << shown;
        EXPECT_TRUE(std::regex_search(run.out, std::regex("finished in [0-9]+\\.[0-9]{2}s\n"))) << shown;
    }
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const Row& row : ROWS) {
        for (const int threads : {1, 2}) cases.push_back(Case{&row, threads});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Suite, HostileTests, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.row->test) + "_" + std::to_string(info.param.threads) +
                                    "_threads";
                         });

}  // namespace
}  // namespace tavu::test::testing
