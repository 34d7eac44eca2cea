// Checks, threads that carry failures and fixtures, run the way the runner runs a test.
#include "authoring/checks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "authoring/fixture.hpp"
#include "authoring/registry.hpp"
#include "authoring/test_thread.hpp"
#include "authoring/test_thread_std.hpp"
#include "capture/thread_hooks.hpp"
#include "execution/run_loop.hpp"
#include "records/test_case.hpp"
#include "runner/tests/support/output_patterns.hpp"
#include "runner/tests/support/run_fixture.hpp"

namespace {

// Reports here are compared without backtraces, whatever the developer's environment says.
const bool backtraces_off = [] { return ::unsetenv("TAVU_BACKTRACE") == 0; }();

// What the fixture and the bodies below did, in order. The test at the end of the file clears it
// before each run and reads it once the run is over.
std::vector<std::string> fixture_events;

// Its constructor and destructor leave marks around the body's own, so the order of the three
// shows when the fixture lived.
struct Recorded {
    Recorded() { fixture_events.push_back("set up"); }
    ~Recorded() { fixture_events.push_back("tear down"); }
};

}  // namespace

namespace checks_test {
// These three go to the runner's registry and not to GoogleTest, so two of them can fail on
// purpose. The Fixture test finds them by name, with the namespace as prefix.
TAVU_FIXTURE_TEST(passes, Recorded) { fixture_events.push_back("body"); }
TAVU_FIXTURE_TEST(panics, Recorded) {
    fixture_events.push_back("body");
    // A failed assertion leaves the body here. Were it to go on, "not reached" would appear among
    // the events.
    TAVU_ASSERT_EQ(1, 2);
    fixture_events.push_back("not reached");
}
TAVU_FIXTURE_TEST(fails_a_check, Recorded) {
    fixture_events.push_back("body");
    // A failed check lets the body go on to its normal end, so this covers a test that fails
    // without leaving its body early.
    TAVU_CHECK_EQ(1, 2);
}
}  // namespace checks_test

namespace tavu::test {
namespace {

using namespace fixture;
// Expected texts are built from this path, so it must equal the one that the failures themselves
// report.
constexpr std::string_view THIS_FILE = "runner/tests/authoring/checks_test.cpp";
constexpr std::string_view ENABLE_BACKTRACE_NOTE =
    "note: run with `TAVU_BACKTRACE=1` environment variable to display a backtrace\n";

// Runs one test as the runner does (on a worker named after it, output captured) and gives its
// completion, the one-time backtrace note taken out of its output.
TestCompletion run_one(TestCase test) {
    // Copied before the test is moved into the vector, because the result is looked up by this
    // name afterwards.
    const std::string name = test.descriptor.name;
    std::vector<TestCase> tests;
    tests.push_back(std::move(test));
    RunOptions options;
    options.thread_count = 1;
    EventLog log;
    EXPECT_TRUE(execute_run(options, std::move(tests), log.handler()));
    TestCompletion completion = log.result(name);
    std::string output = completion.captured_output.to_string();
    // The note comes only once, so which test's output has it depends on what ran before. Without
    // it the expected texts hold in any order.
    if (const auto note = output.find(ENABLE_BACKTRACE_NOTE); note != std::string::npos) {
        output.erase(note, ENABLE_BACKTRACE_NOTE.size());
    }
    completion.captured_output = CapturedOutput(output);
    return completion;
}

std::string site(int line, int column) { return format("{}:{}:{}", THIS_FILE, line, column); }

// The report of the panic that failed checks raise at the test's boundary (fixture.hpp's site).
std::string checks_report(std::string_view test, std::string_view count, std::string_view first) {
    // `count` is the whole line up to its colon, because the wording differs: "2 checks failed,
    // the first at" some place, but "1 check failed at" it.
    return format("\nthread '{}' ({tid}) panicked at runner/tests/fixture.cpp:10:4:\n{}\n{}\n", test, count, first);
}

// The body returns success, so the failure comes from the counted checks alone. The report at the
// end repeats only the first of them.
TEST(Checks, EachFailureIsWrittenWhereItHappensAndTheTestFailsWithTheFirst) {
    int first = 0;
    int second = 0;
    const TestCompletion completion = run_one(closure_test("checks::two", [&] {
        // Each recorded line is that of the check right below, so nothing may be put between the
        // two.
        first = __LINE__ + 1;
        TAVU_CHECK_EQ(2 + 2, 5);
        // Written straight into the captured output. Finding it between the two messages proves
        // that each is written at once and not gathered until the end.
        current_capture_target()->append("between\n");
        second = __LINE__ + 1;
        // A message of one's own takes the place of the "check failed:" text, so the output says
        // "one is 1" after the position.
        TAVU_CHECK(1 > 2, "one is {}", 1);
        // This one holds and must neither be written nor counted: the report still says 2.
        TAVU_CHECK_LE(1, 2);
        return BodyResult::success();
    }));
    EXPECT_EQ(completion.outcome, TestOutcome(outcome::Failed{}));
    EXPECT_EQ(testing::with_masked_thread_ids(completion.captured_output.to_string()),
              site(first, 9) + ": check failed: 2 + 2 == 5 (2 + 2: 4)\nbetween\n" + site(second, 9) + ": one is 1\n" +
                  checks_report("checks::two", "2 checks failed, the first at " + site(first, 9) + ":",
                                "check failed: 2 + 2 == 5 (2 + 2: 4)"));
}

TEST(Checks, FailedChecksFailTheTestWhateverItExpected) {
    struct Case {
        const char* what;
        TestCase test;
        TestOutcome want;
    };
    Case cases[] = {
        {"checks pass",
         closure_test("a",
                      [] {
                          TAVU_CHECK_EQ(1, 1);
                          return BodyResult::success();
                      }),
         outcome::Passed{}},
        {"a check fails",
         closure_test("b",
                      [] {
                          TAVU_CHECK_EQ(1, 2);
                          return BodyResult::success();
                      }),
         outcome::Failed{}},
        {"must panic and does, after a failed check",
         expecting_panic("c",
                         []() -> BodyResult {
                             TAVU_CHECK_EQ(1, 2);
                             // The awaited panic does come, so only the failed check before it can
                             // make this test fail.
                             panic("as planned");
                         }),
         outcome::Failed{}},
        {"must panic, only a check fails",
         expecting_panic("d",
                         [] {
                             // Failed checks raise a panic of their own at the test's boundary,
                             // and that one must not be taken for the panic the test was to raise.
                             TAVU_CHECK_EQ(1, 2);
                             return BodyResult::success();
                         }),
         outcome::Failed{}},
    };
    // The loop variable is not const because each test is moved into its run.
    for (Case& c : cases) EXPECT_EQ(run_one(std::move(c.test)).outcome, c.want) << c.what;
}

TEST(Checks, OutsideATestAFailedCheckPanics) {
    // No run is under way here, so there is no test to count the failure for. The check panics
    // instead, and its message is the payload.
    const auto payload = call_at_boundary([] { TAVU_CHECK_GT(1, 2); }, SourceLocation{"x.cpp", 1, 1});
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(std::get<std::string>(*payload), "check failed: 1 > 2");
}

// Installs the capture hooks around each of its tests and removes them afterwards, so the tests
// written with plain TEST do not get them from here.
class ChecksOnThreads : public ::testing::Test {
protected:
    void SetUp() override { install_capture_hooks(); }
    void TearDown() override { remove_capture_hooks(); }
};

TEST_F(ChecksOnThreads, CountForTheTestThatStartedTheThread) {
    int line = 0;
    const TestCompletion completion = run_one(closure_test("threads::checks", [&] {
        line = __LINE__ + 1;
        // Each thread is joined before the next one starts, which fixes the order of the two
        // messages. The second check stands one line further down, as the expected text assumes.
        TestThread([] { TAVU_CHECK_EQ(1, 2); }).join();
        std::thread([] { TAVU_CHECK_EQ(3, 4); }).join();
        return BodyResult::success();
    }));
    EXPECT_EQ(completion.outcome, TestOutcome(outcome::Failed{}));
    EXPECT_EQ(testing::with_masked_thread_ids(completion.captured_output.to_string()),
              site(line, 25) + ": check failed: 1 == 2\n" + site(line + 1, 26) + ": check failed: 3 == 4\n" +
                  checks_report("threads::checks", "2 checks failed, the first at " + site(line, 25) + ":",
                                "check failed: 1 == 2"));
}

TEST(TestThread, AssertionOnTheThreadFailsTheTestAtJoin) {
    int line = 0;
    const TestCompletion completion = run_one(closure_test("threads::join", [&] {
        TestThread worker([] { TAVU_ASSERT_EQ(1, 2); });
        // The line of the join below. The assertion on the thread stands two lines above that,
        // hence line - 2 in the expected text.
        line = __LINE__ + 1;
        worker.join();
        // join() passes the thread's panic on to the test's own thread, so the body ends there.
        // The output then has two reports, first the thread's and then the test's.
        return BodyResult::failure("not reached");
    }));
    EXPECT_EQ(completion.outcome, TestOutcome(outcome::Failed{}));
    // Compilers differ on the column of a call (its name or its parenthesis): the join's is left open.
    EXPECT_THAT(completion.captured_output.to_string(),
                ::testing::MatchesRegex(testing::whole_output_pattern(
                    "\nthread '<unnamed>' ({tid}) panicked at " + site(line - 2, 32) + ":\nassertion failed: 1 == 2\n" +
                    "\nthread 'threads::join' ({tid}) panicked at " + format("{}:{}:{n}", THIS_FILE, line) +
                    ":\na thread started by this test panicked: assertion failed: 1 == 2\n")));
}

TEST(TestThread, OneLeftUnjoinedCountsItsPanicAsAFailedCheck) {
    int line = 0;
    const TestCompletion completion = run_one(closure_test("threads::unjoined", [&] {
        line = __LINE__ + 1;
        // Nobody joins it, so its destructor at the end of the body deals with the panic. The body
        // has already returned success, and the failure is counted as a check, at the place where
        // the thread panicked.
        TestThread worker([] { TAVU_PANIC("gave up"); });
        return BodyResult::success();
    }));
    EXPECT_EQ(completion.outcome, TestOutcome(outcome::Failed{}));
    // The same text serves twice, in the line of the failed check and in the final report.
    const std::string message = "a thread started by this test panicked: gave up";
    EXPECT_EQ(testing::with_masked_thread_ids(completion.captured_output.to_string()),
              "\nthread '<unnamed>' ({tid}) panicked at " + site(line, 32) + ":\ngave up\n" + site(line, 32) + ": " +
                  message + "\n" +
                  checks_report("threads::unjoined", "1 check failed at " + site(line, 32) + ":", message));
}

struct Counter {
    std::atomic<int> total{0};
    void add(int step) { total += step; }
};

TEST(TestThread, RunsAMemberFunctionAndHasAnIdUntilJoined) {
    Counter counter;
    // Takes a member function, its object and the arguments as std::thread does. The object goes
    // by pointer, so the 5 is added to this counter and not to a copy.
    TestThread worker(&Counter::add, &counter, 5);
    // Read before join(), after which the worker has only the default id, that of no thread.
    const std::thread::id id = worker.get_id();
    worker.join();
    EXPECT_EQ(counter.total, 5);
    EXPECT_NE(id, std::thread::id());
    EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(worker.get_id(), std::thread::id());
}

#if defined(__cpp_lib_jthread)
TEST(TestThread, ItsDestructorAsksItToStopAndWaitsForIt) {
    std::mutex mutex;
    // Nobody notifies it and the predicate below stays false, so a stop request is the only way
    // out of the wait. A destructor that merely joined would hang here.
    std::condition_variable_any never_notified;
    // A plain bool is enough: it is read after the inner scope, when the destructor has waited for
    // the thread.
    bool stopped = false;
    {
        TestThread worker([&](std::stop_token token) {
            std::unique_lock lock(mutex);
            // Returns only once a stop is requested.
            never_notified.wait(lock, token, [] { return false; });
            stopped = true;
        });
    }
    EXPECT_TRUE(stopped);
}
#endif

// In all three cases the fixture has to be torn down after the body: when it passes, when an
// assertion leaves it early, and when a check fails without leaving it.
TEST(Fixture, TearsDownAfterTheBodyHoweverItEnds) {
    struct Case {
        const char* name;
        TestOutcome outcome;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"checks_test::passes", outcome::Passed{}, {"set up", "body", "tear down"}},
        {"checks_test::panics", outcome::Failed{}, {"set up", "body", "tear down"}},
        {"checks_test::fails_a_check", outcome::Failed{}, {"set up", "body", "tear down"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, since the test found in it is moved out to be run.
        std::vector<TestCase> all = registered_tests();
        auto test =
            std::find_if(all.begin(), all.end(), [&](const TestCase& t) { return t.descriptor.name == c.name; });
        // Stops here if no test has that name, before the iterator is dereferenced.
        ASSERT_NE(test, all.end());
        // Drops the events of the case before, which would otherwise stand in front of this one's.
        fixture_events.clear();
        EXPECT_EQ(run_one(std::move(*test)).outcome, c.outcome);
        EXPECT_EQ(fixture_events, c.events);
    }
}

}  // namespace
}  // namespace tavu::test
