/*
 * Runs small tables of tests through execute_run and compares the events that reach the handler
 * with the lines expected for them. Options and a RunLoopConfig shape the run, the latter
 * replacing the clock, thread creation or the sending of the report where a test needs control
 * over them. Order between the loop and its workers is forced with gates and counters: a body
 * waits until the handler, seeing some event, lets it go on, so a broken order tends to hang or
 * mismatch instead of passing by luck. Checks that alter the whole process, such as limits or
 * signal handling, run in a child that answers with its exit code. A log starts with the filtered
 * count and the run announcement, so the events of tests begin at index 2.
 */
#include "execution/run_loop.hpp"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>

#include "capture/thread_identity.hpp"
#include "failure/crash_signals.hpp"
#include "options/environment.hpp"
#include "runner/tests/support/run_fixture.hpp"
#include "runner/tests/support/scoped_env.hpp"
#include "selection/selection.hpp"

namespace tavu::test {
namespace {

using namespace fixture;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

RunOptions with_threads(std::size_t threads) {
    RunOptions options;
    options.thread_count = threads;
    return options;
}

TEST(SerialRun, ReportsEveryKindOfTestInOrderOnWorkerThreads) {
    // These are written on worker threads and read here after execute_run has returned, when the
    // bodies that write them have ended.
    std::atomic<bool> ignored_body_ran{false};
    std::atomic<int> bench_routine_calls{0};
    std::thread::id body_thread;
    EventLog log;
    auto tests = table(passing("a"), failing("b"),
                       ignored("c",
                               [&] {
                                   ignored_body_ran = true;
                                   return BodyResult::success();
                               }),
                       returning_error("d"), expecting_panic("e", []() -> BodyResult { panic("as planned"); }),
                       bench("f", [&](BenchContext& context) {
                           body_thread = std::this_thread::get_id();
                           context.iter([&] { return ++bench_routine_calls; });
                           return BodyResult::success();
                       }));

    ASSERT_TRUE(execute_run(with_threads(1), std::move(tests), log.handler()));

    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 6", "start a", "result a ok", "start b", "result b failed",
                                       "start c", "result c ignored", "start d", "result d failed", "start e",
                                       "result e ok", "start f", "result f ok"));
    EXPECT_FALSE(ignored_body_ran);
    // Outside benchmark mode a benchmark runs its routine once, as a test on a worker thread.
    EXPECT_EQ(bench_routine_calls, 1);
    EXPECT_NE(body_thread, std::this_thread::get_id());
    // The same kind of entry gets a right-padded name in benchmark mode, as the BenchmarkMode
    // tests check; run as a test it is named like one.
    EXPECT_EQ(log.result("f").descriptor.name_pad, NamePad::Unpadded);
    for (std::uint64_t i = 0; i < 6; ++i) {
        // After the two leading events every test adds a start and a result, so test i has its
        // result at 3 + 2 * i: for e, number 4, that is event 11.
        EXPECT_EQ(std::get<event::Result>(log.events[3 + 2 * i]).completion.test_index, i);
    }
}

TEST(SerialRun, CompletionCarriesTheDescriptorCaptureAndNoTimeWithoutTimeReporting) {
    EventLog log;
    TestCase printing = closure_test("mod::prints", [] {
        // The body writes to the capture target of its own thread, which is what the loop hands on
        // as captured_output.
        current_capture_target()->append("hello\n");
        return BodyResult::success();
    });
    // Copied before the move below, because the moved-from case can no longer be relied on to hold
    // its descriptor.
    const TestDescriptor original = printing.descriptor;
    ASSERT_TRUE(execute_run(with_threads(1), table(std::move(printing)), log.handler()));

    const TestCompletion& completion = log.result("mod::prints");
    EXPECT_EQ(completion.descriptor, original);
    EXPECT_EQ(std::get<event::TestStart>(log.events[2]).descriptor, original);
    EXPECT_EQ(completion.captured_output, "hello\n");
    EXPECT_FALSE(completion.exec_time.has_value());
}

TEST(SerialRun, NoCaptureLeavesTheBodyWithoutTargetAndTheCompletionEmpty) {
    EventLog log;
    RunOptions options = with_threads(1);
    options.no_capture = true;
    // Starts as true, so the check below also fails if the body never ran.
    bool had_target = true;
    ASSERT_TRUE(execute_run(options,
                            table(closure_test("t",
                                               [&] {
                                                   had_target = current_capture_target() != nullptr;
                                                   return BodyResult::success();
                                               })),
                            log.handler()));
    EXPECT_FALSE(had_target);
    EXPECT_EQ(log.result("t").captured_output, "");
}

TEST(SerialRun, TimeReportingTimesRunTestsButNotIgnoredOnes) {
    EventLog log;
    RunOptions options = with_threads(1);
    options.time_reporting = TimeReporting{};
    ASSERT_TRUE(execute_run(options, table(passing("run"), ignored("skipped", [] { return BodyResult::success(); })),
                            log.handler()));
    EXPECT_TRUE(log.result("run").exec_time.has_value());
    EXPECT_FALSE(log.result("skipped").exec_time.has_value());
}

TEST(SerialRun, TimeLimitOfTheTestsKindDecidesWithFailOnExcess) {
    EventLog log;
    RunOptions options = with_threads(2);
    TimeReporting reporting;
    reporting.fail_on_excess = true;
    reporting.unit = TimeLimits{Duration{}, Duration{}};  // any time is critical for unit tests
    options.time_reporting = reporting;
    TestCase unit = passing("unit");
    // The kind picks the limit. The second test keeps the kind that passing() gives it, for which
    // no limit is set here, so the same options leave it ok.
    unit.descriptor.kind = TestKind::Unit;
    ASSERT_TRUE(execute_run(options, table(std::move(unit), passing("unclassified")), log.handler()));
    EXPECT_EQ(outcome_word(log.result("unit").outcome), "time limit");
    EXPECT_EQ(outcome_word(log.result("unclassified").outcome), "ok");
}

TEST(RunPreparation, CountsFilteredOutEntriesAndAnnouncesTheSeed) {
    EventLog log;
    RunOptions options = with_threads(1);
    // Of the four names two contain "keep", so two are counted as filtered and the run announces
    // the remaining two, not the whole table.
    options.filters = {"keep"};
    options.shuffle_seed = 7;
    ASSERT_TRUE(execute_run(options, table(passing("keep_1"), passing("drop"), passing("keep_2"), passing("other")),
                            log.handler()));
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "filtered 2");
    EXPECT_EQ(log.lines[1], "run 2 seed 7");
}

TEST(RunPreparation, ShuffledRunKeepsEachEntrysNumber) {
    EventLog log;
    RunOptions options = with_threads(1);
    // Zero is a seed like any other and does not mean table order. The list below pins the exact
    // permutation for it, so a change to the shuffling shows up here even if it is still a valid
    // shuffle.
    options.shuffle_seed = 0;
    ASSERT_TRUE(execute_run(options, table(passing("a"), passing("b"), passing("c"), passing("d"), passing("e")),
                            log.handler()));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 5 seed 0", "start b", "result b ok", "start d", "result d ok",
                                       "start e", "result e ok", "start a", "result a ok", "start c", "result c ok"));
    for (const RunEvent& event : log.events) {
        if (auto* result = std::get_if<event::Result>(&event)) {
            // Numbers were given in table order before the shuffle: d runs second but keeps 'd' -
            // 'a' = 3.
            EXPECT_EQ(result->completion.test_index, std::uint64_t(result->completion.descriptor.name[0] - 'a'));
        }
    }
}

TEST(RunPreparation, OutputErrorEndsTheLoopAtOnce) {
    for (std::size_t threads : {1u, 3u}) {
        std::vector<std::string> started;
        int calls = 0;
        auto handler = [&](RunEvent event) -> IoStatus {
            if (auto* start = std::get_if<event::TestStart>(&event)) {
                started.push_back(start->descriptor.name);
                // The handler refuses the start of b. That error has to come back as the status of
                // the run, with its errno intact, and c must not be announced.
                if (start->descriptor.name == "b") return io_failure(IoError::from_errno(EPIPE));
            }
            ++calls;
            return {};
        };
        IoStatus status = execute_run(with_threads(threads), table(passing("a"), passing("b"), passing("c")), handler);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().os_code(), EPIPE);
        // With three threads there is a free slot for c when b's start fails, so the loop has to
        // stop by looking at the status and not because it is full.
        EXPECT_THAT(started, ElementsAre("a", "b")) << threads << " threads";
    }
}

TEST(WorkerThread, IsNamedAfterTheTestAndHasTheStackSize) {
    const std::string name = "module::nested::a_rather_long_test_name";
    std::string named_as;
    char kernel_name[32] = {};
    std::size_t stack_size = 0;
    EventLog log;
    ASSERT_TRUE(execute_run(with_threads(1),
                            table(closure_test(name,
                                               [&] {
                                                   named_as = current_thread_name();
                                                   pthread_getname_np(pthread_self(), kernel_name, sizeof kernel_name);
                                                   pthread_attr_t attributes;
                                                   // pthread_getattr_np reads the attributes of the
                                                   // running thread, not the ones asked for at
                                                   // creation. It may allocate, so the object needs its
                                                   // destroy call.
                                                   pthread_getattr_np(pthread_self(), &attributes);
                                                   pthread_attr_getstacksize(&attributes, &stack_size);
                                                   pthread_attr_destroy(&attributes);
                                                   return BodyResult::success();
                                               })),
                            log.handler()));
    EXPECT_EQ(named_as, name);
    // Linux keeps 15 characters of a thread name plus the terminator, and the kernel's copy is cut
    // there: 6 for "module", 2 colons, 6 for "nested" and 1 more colon. The runner's own
    // current_thread_name still gives the whole name.
    EXPECT_STREQ(kernel_name, "module::nested:");
    // The C library may hand out a larger cached stack; the exact size is checked in a fresh process below.
    EXPECT_GE(stack_size, worker_stack_size());
}

// Runs a single test and returns the stack size its body saw on the worker. A failed run gives 0,
// which matches neither of the sizes the callers compare with, so it cannot pass for a good
// answer.
std::size_t worker_stack_of_one_test() {
    std::size_t stack_size = 0;
    EventLog log;
    IoStatus status = execute_run(with_threads(1),
                                  table(closure_test("t",
                                                     [&] {
                                                         pthread_attr_t attributes;
                                                         pthread_getattr_np(pthread_self(), &attributes);
                                                         pthread_attr_getstacksize(&attributes, &stack_size);
                                                         pthread_attr_destroy(&attributes);
                                                         return BodyResult::success();
                                                     })),
                                  log.handler());
    return status ? stack_size : 0;
}

TEST(WorkerThread, StackSizeComesFromTheEnvironment) {
    // In this style googletest starts the binary anew for the child instead of going on from a
    // fork, so nothing that the parent has already read from the environment is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, since the variable is read once per process.
    ScopedEnv env;
    env.set(ENV_MIN_STACK, "4194304");
    // The comparison happens in the child and reaches the parent as the exit code. _Exit leaves at
    // once, without running exit handlers or static destructors there.
    EXPECT_EXIT(std::_Exit(worker_stack_of_one_test() == 4194304 ? 0 : 1), ::testing::ExitedWithCode(0), "");
    // Text that does not parse is no error for the run: the workers fall back to 2 * 1024 * 1024 =
    // 2097152 bytes.
    env.set(ENV_MIN_STACK, "4M");
    EXPECT_EXIT(std::_Exit(worker_stack_of_one_test() == 2 * 1024 * 1024 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(WorkerThread, StackSizeTextMustBeADecimalNumber) {
    EXPECT_EQ(parse_stack_size("4194304"), 4194304u);
    EXPECT_EQ(parse_stack_size("0"), 0u);
    // The whole text has to be digits and fit the type. A plain strtoull would skip the leading
    // space, accept the minus sign, stop quietly at the M and clamp the overlong number, so it is
    // not a replacement by itself.
    for (const char* invalid : {"", "4M", "-1", " 10", "0x100", "99999999999999999999999"}) {
        EXPECT_EQ(parse_stack_size(invalid), std::nullopt) << invalid;
    }
    EXPECT_GE(worker_stack_size(), std::size_t{2 * 1024 * 1024});
}

// Where the calling thread's stack starts.
std::uintptr_t own_stack_low() {
    pthread_attr_t attributes;
    void* low = nullptr;
    std::size_t size = 0;
    pthread_getattr_np(pthread_self(), &attributes);
    // This gives the lowest address of the stack, not the top it grows down from, so two equal
    // values mean that two threads ran on the same stack.
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return reinterpret_cast<std::uintptr_t>(low);
}

TEST(WorkerThread, RunsOnAStackThatGoesBackOnlyAfterTheJoin) {
    std::uintptr_t lows[5] = {};
    // Builds a test that notes its stack in the given slot and then, if it was given one, calls
    // meet. Slots 0 to 2 belong to the serial run and 3 and 4 to the parallel one. slot and meet
    // are copied into the body, because the parameters are gone by the time it runs.
    auto reading = [&lows](int slot, std::function<void()> meet = {}) {
        return closure_test("t" + std::to_string(slot), [&lows, slot, meet] {
            lows[slot] = own_stack_low();
            if (meet) meet();
            return BodyResult::success();
        });
    };
    // A serial run joins a test's thread once the next test started: the third test gets the first
    // one's stack back.
    EventLog serial;
    ASSERT_TRUE(execute_run(with_threads(1), table(reading(0), reading(1), reading(2)), serial.handler()));
    EXPECT_NE(lows[0], 0u);
    // When the second test starts, the thread of the first is not joined yet and its stack is
    // still lent out, so two stacks take turns: 0 and 2 share one, 1 has the other.
    EXPECT_NE(lows[0], lows[1]);
    EXPECT_EQ(lows[0], lows[2]);
    // Two tests that meet while both run cannot share one.
    Counter met;
    // A test adds itself and then waits for the count to reach 2, so neither can end before the
    // other has started. This needs two threads: in a serial run the first test would wait
    // forever.
    auto meet = [&met] {
        met.add();
        met.wait_for(2);
    };
    EventLog parallel;
    ASSERT_TRUE(execute_run(with_threads(2), table(reading(3, meet), reading(4, meet)), parallel.handler()));
    EXPECT_NE(lows[3], lows[4]);
}

// The alternate signal stack each test's body runs with (null when none), over a serial run of three
// tests in a process that detects stack overflows.
[[noreturn]] void run_three_tests_reading_their_signal_stacks() {
    // Comes before the run, so that the workers are started in a process that already handles
    // stack overflows and are given a signal stack.
    install_stack_overflow_handler();
    // Static, so the bodies can reach it with nothing but slot captured.
    static void* seen[3] = {};
    auto reading = [](int slot) {
        return closure_test("t" + std::to_string(slot), [slot] {
            stack_t current{};
            // With a null first argument sigaltstack changes nothing and reports the current
            // setting. If SS_DISABLE is set there is no alternate stack and ss_sp says nothing,
            // hence the null stored in that case.
            sigaltstack(nullptr, &current);
            seen[slot] = (current.ss_flags & SS_DISABLE) != 0 ? nullptr : current.ss_sp;
            return BodyResult::success();
        });
    };
    EventLog log;
    const IoStatus status = execute_run(with_threads(1), table(reading(0), reading(1), reading(2)), log.handler());
    // The first worker's stack went back only after its join, once the second test started: the
    // third one was lent the same.
    std::_Exit(status && seen[0] != nullptr && seen[0] != seen[1] && seen[0] == seen[2] ? 0 : 1);
}

TEST(WorkerThread, RunsOnASignalStackThatGoesBackAfterTheJoin) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer gives each thread a signal stack of its own, which the worker keeps";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Run in a child because installing the handler changes signal handling for the whole process,
    // which the other tests here should not inherit.
    EXPECT_EXIT(run_three_tests_reading_their_signal_stacks(), ::testing::ExitedWithCode(0), "");
}

// Thread creation that the system refuses for now: the test runs on the loop's thread instead.
int refuse_for_now(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }
// Any error that waiting would not cure takes this path: the loop panics and does not run the test
// on its own thread as it does for EAGAIN.
int refuse_for_good(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EPERM; }

TEST(ThreadCreation, RefusedForNowRunsTheTestOnTheLoopsThreadAsUsual) {
    std::thread::id body_thread;
    EventLog log;
    // Two threads choose the parallel path, where a test that got no thread still has to deliver
    // its result through the same route as the others.
    RunOptions options = with_threads(2);
    options.time_reporting = TimeReporting{};
    RunLoopConfig config;
    config.spawn = &refuse_for_now;
    ASSERT_TRUE(execute_run(options,
                            table(closure_test("here",
                                               [&] {
                                                   body_thread = std::this_thread::get_id();
                                                   current_capture_target()->append("captured");
                                                   return BodyResult::success();
                                               }),
                                  failing("fails")),
                            log.handler(), config));
    EXPECT_EQ(body_thread, std::this_thread::get_id());
    // Both were run (at once) before the loop waited for them.
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 2", "start here", "start fails", "result here ok",
                                       "result fails failed"));
    EXPECT_EQ(log.result("here").captured_output, "captured");
    EXPECT_TRUE(log.result("here").exec_time.has_value());
    // While a body ran on this thread, the thread had that test's capture target. It has to be
    // taken away afterwards, or whatever the loop's thread prints next would end up with a
    // finished test.
    EXPECT_EQ(current_capture_target(), nullptr);
}

TEST(ThreadCreation, RefusedForGoodIsAnUnrecoverableFailure) {
    EventLog log;
    RunLoopConfig config;
    config.spawn = &refuse_for_good;
    try {
        (void)execute_run(with_threads(1), table(passing("a")), log.handler(), config);
        ADD_FAILURE() << "no panic";
    } catch (const PanicException& panic) {
        // The message names the system error in words and by number, so the payload is compared
        // whole; it is a std::string and not a character pointer, or std::get would throw.
        EXPECT_EQ(std::get<std::string>(panic.payload()),
                  "failed to spawn thread to run test: Operation not permitted (os error 1)");
    }
    // The start is reported before the thread is created, so the log ends with a start that has no
    // result.
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 1", "start a"));
}

constexpr uid_t UNPRIVILEGED_ID = 65534;

// Whether this process can become the unprivileged user (its id exists in the user namespace).
bool can_drop_privileges() {
    std::ifstream map("/proc/self/uid_map");
    std::uint64_t inside = 0, outside = 0, count = 0;
    // A line of the map holds the first id inside the namespace, the first outside and how many
    // follow. "0 1000 1" covers id 0 alone, so 65534 is out of reach; "0 0 4294967295" covers it.
    // A file that cannot be opened yields no lines and the answer is false. The 64-bit sums cannot
    // wrap for 32-bit ids.
    while (map >> inside >> outside >> count) {
        if (inside <= UNPRIVILEGED_ID && UNPRIVILEGED_ID < inside + count) return true;
    }
    return false;
}

// Runs one test in a process that may not create threads; the exit code tells how it went.
[[noreturn]] void run_without_new_threads() {
    const rlimit none{0, 0};
    // The exit codes keep failed preparation apart from a failed run: 2 for the limit, 3 for the
    // change of user, 4 for a limit that does not bite, and 1 when the test itself went wrong.
    if (setrlimit(RLIMIT_NPROC, &none) != 0) std::_Exit(2);
    // Privileged processes ignore the limit: become an unprivileged user first.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 || setuid(UNPRIVILEGED_ID) != 0)) {
        // The groups are dropped before the user because the order cannot be turned round: once
        // setuid has given up root, setgroups and setgid are refused.
        std::_Exit(3);
    }
    // A probe shows that creating a thread really fails with EAGAIN here. Without it, a limit
    // without effect would look like a mistake of the loop, which would simply have used a worker.
    pthread_t probe;
    if (pthread_create(
            &probe, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != EAGAIN)
        std::_Exit(4);

    std::thread::id body_thread;
    RunOptions options = with_threads(2);
    options.no_capture = true;
    EventLog log;
    IoStatus status = execute_run(options,
                                  table(closure_test("t",
                                                     [&] {
                                                         body_thread = std::this_thread::get_id();
                                                         return BodyResult::success();
                                                     })),
                                  log.handler());
    const bool ran_here = status && body_thread == std::this_thread::get_id() &&
                          log.lines == std::vector<std::string>{"filtered 0", "run 1", "start t", "result t ok"};
    std::_Exit(ran_here ? 0 : 1);
}

// The real refusal: a process limit that the kernel enforces.
TEST(ThreadCreation, ProcessLimitMakesTheTestRunOnTheLoopsThread) {
    // Without root there is nothing to drop and the limit applies as it is. Root in a namespace
    // that lacks the unprivileged id can do neither, so the test is skipped.
    if (geteuid() == 0 && !can_drop_privileges()) GTEST_SKIP() << "no unprivileged user to become";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_without_new_threads(), ::testing::ExitedWithCode(0), "");
}

TEST(ThreadCreation, IgnoredEntriesGetNoThread) {
    // Static because config.spawn takes a plain function pointer, to which a lambda converts only
    // if it captures nothing. It is set back to zero since a static keeps its count when the test
    // is repeated in one process.
    static std::atomic<int> spawns{0};
    spawns = 0;
    RunLoopConfig config;
    config.spawn = [](pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
        ++spawns;
        // Counts and then creates the thread for real, so y runs on a worker as usual.
        return pthread_create(thread, attributes, start, argument);
    };
    RunOptions options = with_threads(2);
    EventLog log;
    ASSERT_TRUE(execute_run(options,
                            table(ignored("x", [] { return BodyResult::success(); }), passing("y"),
                                  ignored("z", [] { return BodyResult::success(); })),
                            log.handler(), config));
    EXPECT_EQ(spawns, 1);
    // Ignored entries are still reported in full: 2 leading events and 3 pairs of start and result
    // make 8.
    EXPECT_EQ(log.events.size(), 8u);
}

TEST(ParallelRun, ReportsCompletionsInArrivalOrder) {
    auto gate_a = std::make_shared<Gate>();
    auto gate_b = std::make_shared<Gate>();
    EventLog log;
    // The gates chain the tests backwards: the result of c lets b end, and the result of b lets a
    // end. All three must run at once for this, since with two threads c would never start and
    // nothing would open the first gate.
    log.on_event = [&](const RunEvent& event) {
        if (is_result(event, "c")) gate_b->open();
        if (is_result(event, "b")) gate_a->open();
    };
    auto tests = table(closure_test("a",
                                    [gate_a] {
                                        gate_a->wait();
                                        return BodyResult::success();
                                    }),
                       closure_test("b",
                                    [gate_b] {
                                        gate_b->wait();
                                        return BodyResult::success();
                                    }),
                       passing("c"));
    ASSERT_TRUE(execute_run(with_threads(3), std::move(tests), log.handler()));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 3", "start a", "start b", "start c", "result c ok",
                                       "result b ok", "result a ok"));
}

// What the report holds goes out before a test can print: in a serial run after each start (the
// name line of a test that may take long), before a benchmark on the loop's thread, and in a
// parallel run after the first start (here the test waits for that call, so a loop that holds on
// would never end).
TEST(SendingTheReport, ComesAfterEachSerialStartAndTheFirstParallelOne) {
    struct Case {
        // Case by case: a plain serial run, a serial run in benchmark mode with tests turned off,
        // and a parallel run.
        RunOptions options;
        bool with_bench;
        std::vector<std::string> lines;
    };
    RunOptions benchmarks = with_threads(1);
    benchmarks.benchmark_mode = true;
    // The tests are then reported as ignored, but their starts are still announced and sent.
    benchmarks.tests_enabled = false;
    const Case cases[] = {
        {with_threads(1),
         false,
         {"filtered 0", "run 2", "start a", "send", "result a ok", "start b", "send", "result b ok"}},
        {benchmarks,
         true,
         {"filtered 0", "run 3", "start a", "send", "result a ignored", "start b", "send", "result b ignored",
          "start f", "send", "result f measured"}},
        {with_threads(2), false, {"filtered 0", "run 1", "start a", "send", "result a ok"}},
    };
    for (const Case& c : cases) {
        auto sent = std::make_shared<Gate>();
        EventLog log;
        RunLoopConfig config;
        config.send_report = [&log, sent]() -> IoStatus {
            // The sends go into the same list as the events, so the comparison below checks where
            // they fall between a start and its result and not just how many there were.
            log.lines.push_back("send");
            sent->open();
            return {};
        };
        auto tests = table(closure_test("a", [sent] {
            sent->wait();
            return BodyResult::success();
        }));
        // The parallel case keeps a as its one test, which leaves a single possible order of
        // events.
        if (c.options.thread_count == 1u) tests.push_back(passing("b"));
        if (c.with_bench) tests.push_back(bench("f", [](BenchContext&) { return BodyResult::success(); }));
        ASSERT_TRUE(execute_run(c.options, std::move(tests), log.handler(), config));
        EXPECT_THAT(log.lines, ElementsAreArray(c.lines));
    }
}

// While other tests run, a parallel run holds what it reported for REPORT_HOLD_PERIOD and sends it
// then, whether or not a test ended meanwhile. Test a waits until b's result was reported (and, in
// the second case, sent); the clock only moves when the case moves it.
TEST(SendingTheReport, WaitsForTheHoldPeriodWhileTestsRun) {
    struct Case {
        std::chrono::nanoseconds clock_step;  // on b's result
        std::vector<std::string> lines;
    };
    // The steps lie on both sides of the boundary. One nanosecond short, nothing more is sent
    // while a runs; at exactly the period the report goes out, so the limit itself counts as
    // reached.
    const Case cases[] = {
        {REPORT_HOLD_PERIOD - 1ns, {"filtered 0", "run 2", "start a", "send", "start b", "result b ok", "result a ok"}},
        {REPORT_HOLD_PERIOD,
         {"filtered 0", "run 2", "start a", "send", "start b", "result b ok", "send", "result a ok"}},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        auto a_may_end = std::make_shared<Gate>();
        EventLog log;
        // In the short case no second send is coming, so a has to be released by b's result;
        // waiting for the send would hang the run.
        const bool a_waits_for_send = c.clock_step >= REPORT_HOLD_PERIOD;
        RunLoopConfig config;
        config.clock = &clock;
        config.send_report = [&]() -> IoStatus {
            log.lines.push_back("send");
            if (a_waits_for_send && log.lines.size() > 5) a_may_end->open();
            return {};
        };
        log.on_event = [&](const RunEvent& event) {
            if (!is_result(event, "b")) return;
            // The clock moves before a may end, so the loop sees the new time while a is still
            // running.
            clock.advance(c.clock_step);
            if (!a_waits_for_send) a_may_end->open();
        };
        auto tests = table(closure_test("a",
                                        [a_may_end] {
                                            a_may_end->wait();
                                            return BodyResult::success();
                                        }),
                           passing("b"));
        ASSERT_TRUE(execute_run(with_threads(2), std::move(tests), log.handler(), config));
        EXPECT_THAT(log.lines, ElementsAreArray(c.lines));
    }
}

TEST(ParallelRun, RunsAtMostTheThreadCountAtOnce) {
    constexpr std::size_t threads = 3;
    constexpr int count = 12;
    // The bodies use these locals by reference, which works because this run ends normally, after
    // all its tests have finished. The mutex guards the two counts that the workers change.
    std::mutex mutex;
    int running = 0;
    int most_running = 0;
    Gate limit_reached;
    std::vector<TestCase> tests;
    for (int i = 0; i < count; ++i) {
        tests.push_back(closure_test("t" + std::to_string(i), [&] {
            {
                std::lock_guard lock(mutex);
                most_running = std::max(most_running, ++running);
                // Opens when the third test is in. The gate stays open from then on, so tests 4 to
                // 12 pass straight through it even when fewer than three are running.
                if (running == int(threads)) limit_reached.open();
            }
            // The first tests hold their slots until the loop has filled every slot.
            limit_reached.wait();
            std::lock_guard lock(mutex);
            --running;
            return BodyResult::success();
        }));
    }
    int in_flight = 0;
    int most_in_flight = 0;
    EventLog log;
    log.on_event = [&](const RunEvent& event) {
        // The same limit seen from the events: a start adds one and a result takes one away, so
        // the loop has to report a result before it starts a test in the slot that became free.
        if (std::holds_alternative<event::TestStart>(event)) most_in_flight = std::max(most_in_flight, ++in_flight);
        if (std::holds_alternative<event::Result>(event)) --in_flight;
    };
    ASSERT_TRUE(execute_run(with_threads(threads), std::move(tests), log.handler()));
    // Both maxima are compared for equality: less would mean that slots stay empty, more that the
    // limit is broken.
    EXPECT_EQ(most_in_flight, int(threads));
    EXPECT_EQ(most_running, int(threads));
    // 2 leading events and 12 pairs make 26.
    EXPECT_EQ(log.events.size(), 2u + 2 * count);
}

TEST(LongRunningWarning, ComesOnceBeforeTheResultWhileOtherTestsGoOn) {
    ManualClock clock;
    RunLoopConfig config;
    config.clock = &clock;
    auto gate_a = std::make_shared<Gate>();
    auto gate_b = std::make_shared<Gate>();
    EventLog log;
    log.on_event = [&](const RunEvent& event) {
        // The clock stands still until it is told to move, so both tests start at time 0 and are
        // 61 s old from here on, however long the machine really takes.
        if (is_start(event, "b")) clock.advance(61s);  // both now run past their deadline
        // b goes on after its own warning and a after b's result. So a keeps running after it was
        // warned, and a second warning for it would show up in the list.
        if (is_timeout(event, "b")) gate_b->open();
        if (is_result(event, "b")) gate_a->open();
    };
    auto tests = table(closure_test("a",
                                    [gate_a] {
                                        gate_a->wait();
                                        return BodyResult::success();
                                    }),
                       closure_test("b", [gate_b] {
                           gate_b->wait();
                           return BodyResult::success();
                       }));
    ASSERT_TRUE(execute_run(with_threads(2), std::move(tests), log.handler(), config));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 2", "start a", "start b", "timeout a", "timeout b",
                                       "result b ok", "result a ok"));
}

TEST(LongRunningWarning, WakesTheWaitingLoopAndSkipsFinishedTests) {
    ManualClock clock;
    RunLoopConfig config;
    config.clock = &clock;
    auto b_may_go_on = std::make_shared<Gate>();
    auto gate_b = std::make_shared<Gate>();
    auto gate_c = std::make_shared<Gate>();
    EventLog log;
    log.on_event = [&](const RunEvent& event) {
        // The times by this clock: a and b start at 0, c at 30 s, and b later moves it to 61 s. By
        // then c is 31 s old, which is not enough for a warning.
        if (is_result(event, "a")) clock.advance(30s);  // c starts 30 s after a and b
        // b may move the clock only once c has started; otherwise c could get its start time at 61
        // s and the case would prove nothing about its deadline.
        if (is_start(event, "c")) b_may_go_on->open();
        if (is_timeout(event, "b")) gate_b->open();
        // c stays until b's result is out, so it is still running when the deadlines are looked at
        // and its silence is due to its age.
        if (is_result(event, "b")) gate_c->open();
    };
    auto tests = table(passing("a"),
                       closure_test("b",
                                    [b_may_go_on, gate_b, &clock] {
                                        b_may_go_on->wait();
                                        // Time passes while the loop sleeps: the deadlines of a (finished)
                                        // and b (running) pass, c's does not.
                                        clock.advance(31s);
                                        gate_b->wait();
                                        return BodyResult::success();
                                    }),
                       closure_test("c", [gate_c] {
                           gate_c->wait();
                           return BodyResult::success();
                       }));
    ASSERT_TRUE(execute_run(with_threads(2), std::move(tests), log.handler(), config));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 3", "start a", "start b", "result a ok", "start c",
                                       "timeout b", "result b ok", "result c ok"));
}

TEST(LongRunningWarning, TestFinishingPastItsDeadlineStillGetsItBeforeItsResult) {
    ManualClock clock;
    RunLoopConfig config;
    config.clock = &clock;
    EventLog log;
    auto tests = table(closure_test("late", [&clock] {
        // The body passes its own deadline and ends directly, so the loop may find the completion
        // and the overdue warning together. The warning has to go out first, as nobody expects one
        // for a test whose result is already known.
        clock.advance(61s);
        return BodyResult::success();
    }));
    // One test, but two threads: a serial run gives no such warnings, as the next test shows.
    ASSERT_TRUE(execute_run(with_threads(2), std::move(tests), log.handler(), config));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 1", "start late", "timeout late", "result late ok"));
}

TEST(LongRunningWarning, SerialRunNeverWarns) {
    ManualClock clock;
    RunLoopConfig config;
    config.clock = &clock;
    EventLog log;
    auto tests = table(closure_test("slow",
                                    [&clock] {
                                        // 70 s would be past the deadline in a parallel run; here
                                        // the result follows the start with nothing between them.
                                        clock.advance(70s);
                                        return BodyResult::success();
                                    }),
                       passing("next"));
    ASSERT_TRUE(execute_run(with_threads(1), std::move(tests), log.handler(), config));
    EXPECT_THAT(log.lines,
                ElementsAre("filtered 0", "run 2", "start slow", "result slow ok", "start next", "result next ok"));
}

TEST(LongRunningWarning, ArrivesOnTheMonotonicClockWithoutBeingAwaited) {
    RunLoopConfig config;
    // No clock is set, so real time passes. The body ends only after its warning was reported, and
    // no completion can arrive before that: the loop has to wake up by itself when the 20 ms are
    // over, or the run hangs.
    config.warning_period = 20ms;
    auto gate = std::make_shared<Gate>();
    EventLog log;
    log.on_event = [&](const RunEvent& event) {
        if (is_timeout(event, "slow")) gate->open();
    };
    auto tests = table(closure_test("slow", [gate] {
        gate->wait();
        return BodyResult::success();
    }));
    ASSERT_TRUE(execute_run(with_threads(2), std::move(tests), log.handler(), config));
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 1", "start slow", "timeout slow", "result slow ok"));
}

TEST(FailFast, SerialRunEndsRightAfterTheFirstFailure) {
    bool later_ran = false;
    RunOptions options = with_threads(1);
    options.fail_fast = true;
    // Adds a benchmark, which runs after the tests, to show that a failed test also keeps the
    // benchmarks from starting.
    options.benchmark_mode = true;
    EventLog log;
    auto tests = table(passing("a"), ignored("i", [] { return BodyResult::success(); }), failing("b"),
                       closure_test("c",
                                    [&] {
                                        later_ran = true;
                                        return BodyResult::success();
                                    }),
                       bench("bench", [&](BenchContext&) {
                           later_ran = true;
                           return BodyResult::success();
                       }));
    ASSERT_TRUE(execute_run(options, std::move(tests), log.handler()));
    // An ignored entry does not count as a failure, so the run goes past i and ends at b. The
    // announcement still names all 5 entries, since it is made before anything has failed.
    EXPECT_THAT(log.lines, ElementsAre("filtered 0", "run 5", "start a", "result a ok", "start i", "result i ignored",
                                       "start b", "result b failed"));
    EXPECT_FALSE(later_ran);
}

TEST(FailFast, ParallelRunLeavesSlowerTestsUnreported) {
    // The slow tests outlive the run: what they touch is shared with them.
    struct Shared {
        Gate release;
        Counter finished;
    };
    auto shared = std::make_shared<Shared>();
    auto slow = [shared](std::string name) {
        return closure_test(std::move(name), [shared] {
            shared->release.wait();
            shared->finished.add();
            return BodyResult::success();
        });
    };
    // Four threads hold s1, f, s2 and s3, which leaves no slot for the fifth test. The failure of
    // f is the first completion to arrive, and the loop ends on it without filling the slot.
    RunOptions options = with_threads(4);
    options.fail_fast = true;
    EventLog log;
    ASSERT_TRUE(
        execute_run(options, table(slow("s1"), failing("f"), slow("s2"), slow("s3"), passing("never")), log.handler()));
    EXPECT_THAT(log.lines,
                ElementsAre("filtered 0", "run 5", "start s1", "start f", "start s2", "start s3", "result f failed"));
    // The run has returned while three bodies still wait. They are let go and waited for, so that
    // they do not run on into later tests.
    shared->release.open();
    shared->finished.wait_for(3);
}

TEST(FailFast, TestsLeftRunningKeepTheirStacks) {
    // The slow test outlives the run: what it touches is shared with it.
    struct Shared {
        Gate release;
        Counter finished;
        std::atomic<std::uintptr_t> low{0};
        std::atomic<std::uintptr_t> high{0};
        std::atomic<bool> intact{false};
    };
    auto shared = std::make_shared<Shared>();
    // May live in this frame: slow touches it before f can fail, and the test does not return
    // before slow has finished.
    Counter slow_started;
    auto slow = closure_test("slow", [shared, &slow_started] {
        // Marks part of the slow test's own stack, so that another thread writing there can be
        // noticed. Being volatile, the writes and the later reads are really carried out and not
        // folded away by the compiler.
        volatile unsigned char marks[4096];
        for (auto& mark : marks) mark = 0x5a;
        shared->low = own_stack_low();
        // The address just past the marks. From low up to here lies the marked area and all the
        // stack below it, which is the range the later tests must keep out of.
        shared->high = reinterpret_cast<std::uintptr_t>(&marks[sizeof marks]);
        slow_started.add();
        shared->release.wait();
        bool intact = true;
        for (const auto& mark : marks) intact = intact && mark == 0x5a;
        shared->intact = intact;
        shared->finished.add();
        return BodyResult::success();
    });
    auto fails_once_slow_runs = closure_test("f", [&slow_started]() -> BodyResult {
        // Fails only once slow is running; failing sooner could end the run before slow had
        // written its marks.
        slow_started.wait_for(1);
        panic("boom");
    });
    RunOptions options = with_threads(2);
    options.fail_fast = true;
    EventLog first;
    ASSERT_TRUE(execute_run(options, table(std::move(slow), std::move(fails_once_slow_runs)), first.handler()));

    // Later tests, each filling much of its stack, while the slow one still waits on its own.
    std::vector<std::uintptr_t> later;
    auto filling = [&later](std::string name) {
        return closure_test(std::move(name), [&later] {
            // 256 KiB of zeros would reach over the 4 KiB of marks if the stack were shared, and
            // still fits well into a worker's stack. later needs no lock, since a serial run has
            // one body running at a time.
            volatile unsigned char fill[256 * 1024];
            for (auto& byte : fill) byte = 0;
            later.push_back(reinterpret_cast<std::uintptr_t>(&fill[0]));
            return BodyResult::success();
        });
    };
    EventLog second;
    ASSERT_TRUE(execute_run(with_threads(1), table(filling("a"), filling("b"), filling("c")), second.handler()));
    // Comes after the second run on purpose: the slow test has to hold its stack for as long as
    // the later tests use theirs.
    shared->release.open();
    shared->finished.wait_for(1);
    EXPECT_TRUE(shared->intact);
    ASSERT_EQ(later.size(), 3u);
    for (const std::uintptr_t address : later) {
        // The marks show damage that was done, the addresses show sharing even where nothing was
        // overwritten.
        EXPECT_FALSE(address >= shared->low && address < shared->high) << "a later test ran on the slow one's stack";
    }
}

TEST(JoinRule, PanicAfterReportingSuccessFailsThePassedTestOnly) {
    RunLoopConfig config;
    // The hook runs on the worker after the completion has been sent, so the panic can no longer
    // be part of that message. The loop learns of it when it joins the thread, before it reports
    // the result.
    config.after_completion_sent = [](std::uint64_t) { panic("in clean-up"); };
    EventLog log;
    ASSERT_TRUE(execute_run(
        with_threads(1),
        table(passing("passed"), failing("failed"), ignored("ignored", [] { return BodyResult::success(); })),
        log.handler(), config));
    EXPECT_EQ(outcome_word(log.result("passed").outcome), "failed: panicked after reporting success");
    EXPECT_EQ(outcome_word(log.result("failed").outcome), "failed");
    // An ignored entry gets no thread, so there is neither a hook call nor a join that could
    // change it.
    EXPECT_EQ(outcome_word(log.result("ignored").outcome), "ignored");
}

TEST(JoinRule, OnlyAPassIsTurnedIntoAFailure) {
    // The flag tells whether the thread panicked after its completion. An outcome that is already
    // bad stays as it is, so a message like "x" is not replaced by the less useful one about the
    // late panic.
    EXPECT_EQ(outcome_after_join(outcome::Passed{}, true),
              TestOutcome(outcome::FailedWithMessage{"panicked after reporting success"}));
    EXPECT_EQ(outcome_after_join(outcome::Passed{}, false), TestOutcome(outcome::Passed{}));
    EXPECT_EQ(outcome_after_join(outcome::TimeLimitExceeded{}, true), TestOutcome(outcome::TimeLimitExceeded{}));
    EXPECT_EQ(outcome_after_join(outcome::FailedWithMessage{"x"}, true), TestOutcome(outcome::FailedWithMessage{"x"}));
}

// One setting of tests_enabled with the lines expected for the two tests; the benchmark lines are
// the same in both cases and stand in the test itself.
struct BenchModeCase {
    bool tests_enabled;
    std::vector<std::string> lines;
};

class BenchmarkMode : public ::testing::TestWithParam<BenchModeCase> {};

TEST_P(BenchmarkMode, RunsBenchmarksAfterTheTestsOneByOneOnTheLoopsThread) {
    std::atomic<int> test_bodies{0};
    // A plain vector is enough here because the benchmarks run one after another on the calling
    // thread, while the count of test bodies is atomic as those run on workers.
    std::vector<std::thread::id> bench_threads;
    auto counted = [&](std::string name) {
        return closure_test(std::move(name), [&] {
            ++test_bodies;
            return BodyResult::success();
        });
    };
    auto measured = [&](std::string name) {
        return bench(std::move(name), [&](BenchContext& context) {
            bench_threads.push_back(std::this_thread::get_id());
            context.iter([] { return 1 + 1; });
            return BodyResult::success();
        });
    };
    RunOptions options = with_threads(1);
    options.benchmark_mode = true;
    options.tests_enabled = GetParam().tests_enabled;
    options.shuffle_seed = 3;  // benchmarks keep their order whatever the seed
    EventLog log;
    ASSERT_TRUE(execute_run(options, table(measured("bench_z"), counted("t1"), measured("bench_a"), counted("t2")),
                            log.handler()));

    // Leaves out the filtered count and the run announcement. Then come 4 lines for the two tests
    // and after them 4 for the two benchmarks, although the table mixes them.
    std::vector<std::string> lines(log.lines.begin() + 2, log.lines.end());
    // The tests' order depends on the seed; the benchmarks' does not.
    std::vector<std::string> test_lines(lines.begin(), lines.begin() + 4);
    std::vector<std::string> bench_lines(lines.begin() + 4, lines.end());
    EXPECT_THAT(test_lines, ::testing::UnorderedElementsAreArray(GetParam().lines));
    EXPECT_THAT(bench_lines,
                ElementsAre("start bench_z", "result bench_z measured", "start bench_a", "result bench_a measured"));
    EXPECT_EQ(test_bodies, GetParam().tests_enabled ? 2 : 0);
    EXPECT_THAT(bench_threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
    EXPECT_EQ(log.result("bench_a").descriptor.name_pad, NamePad::PadRight);
    EXPECT_EQ(log.result("t1").descriptor.name_pad, NamePad::Unpadded);
    // The first benchmark's start: 2 leading events and 4 for the tests put it at index 6. The
    // padding is already set there and not just in the result.
    EXPECT_EQ(std::get<event::TestStart>(log.events[6]).descriptor.name_pad, NamePad::PadRight);
}

INSTANTIATE_TEST_SUITE_P(
    WithAndWithoutTests, BenchmarkMode,
    ::testing::Values(BenchModeCase{false, {"start t1", "result t1 ignored", "start t2", "result t2 ignored"}},
                      BenchModeCase{true, {"start t1", "result t1 ok", "start t2", "result t2 ok"}}),
    [](const auto& info) { return info.param.tests_enabled ? "TestsToo" : "BenchmarksOnly"; });

TEST(BenchmarkOutcome, FollowsHowTheBodyEndedAndWhatItMeasured) {
    RunOptions options = with_threads(2);
    options.benchmark_mode = true;
    TestCase expecting = bench("panics_as_expected", [](BenchContext&) -> BodyResult { panic("expected"); });
    // A benchmark ignores the expectation: this one panics as announced and is still reported as
    // failed, whereas a test with an expected panic passes.
    expecting.descriptor.panic_expectation = Expected{};
    EventLog log;
    ASSERT_TRUE(execute_run(
        options,
        table(bench("panics",
                    [](BenchContext& context) -> BodyResult {
                        // The panic starts inside the measured routine and has to pass through
                        // iter to count as a failure of the benchmark.
                        context.iter([] { panic("in routine"); });
                        return BodyResult::success();
                    }),
              std::move(expecting), bench("returns_error", [](BenchContext&) { return BodyResult::failure("no"); }),
              bench("never_measures",
                    [](BenchContext& context) {
                        // Without a call to iter there are no samples. The result is an
                        // all-default summary, and setting the bytes alone adds no throughput to
                        // it.
                        context.set_bytes(1000);
                        current_capture_target()->append("printed");
                        return BodyResult::success();
                    }),
              bench("measures",
                    [](BenchContext& context) {
                        context.set_bytes(4096);
                        context.iter([] { return 2 * 21; });
                        return BodyResult::success();
                    })),
        log.handler()));
    EXPECT_EQ(outcome_word(log.result("panics").outcome), "failed");
    EXPECT_EQ(outcome_word(log.result("panics_as_expected").outcome), "failed");
    EXPECT_EQ(outcome_word(log.result("returns_error").outcome), "failed");
    EXPECT_EQ(log.result("never_measures").outcome, TestOutcome(outcome::Measured{BenchSummary{}}));
    EXPECT_EQ(log.result("never_measures").captured_output, "printed");
    EXPECT_FALSE(log.result("measures").exec_time.has_value());

    const auto& summary = std::get<outcome::Measured>(log.result("measures").outcome).summary;
    EXPECT_LE(summary.min, summary.median);
    EXPECT_LE(summary.median, summary.max);
    EXPECT_GE(summary.sum, summary.max);
    // Bytes per nanosecond times 1000 is megabytes per second: a median of 2048 gives 4096 * 1000
    // / 2048 = 2000. The median is cut to a whole number first, and one below 1 counts as 1, so a
    // very fast routine does not divide by zero.
    EXPECT_EQ(summary.throughput_mb_s, 4096 * 1000 / std::max<std::uint64_t>(1, std::uint64_t(summary.median)));
}

}  // namespace
}  // namespace tavu::test

namespace tavu::test {
namespace {

// A test that fails its first `failing` attempts, each printing which attempt it is.
TestCase failing_at_first(std::string name, int failing, std::shared_ptr<std::atomic<int>> attempts) {
    return closure_test(std::move(name), [failing, attempts]() -> BodyResult {
        // The counter is shared by all attempts, which call the same closure again. It counts from
        // 1: with failing at 1 the first attempt panics and the second passes.
        const int attempt = ++*attempts;
        // Printed before the panic, so a failed attempt has output of its own to keep.
        current_capture_target()->append("attempt " + std::to_string(attempt) + "\n");
        if (attempt <= failing) panic("attempt " + std::to_string(attempt) + " failed");
        return BodyResult::success();
    });
}

TEST(Retries, AFailedTestRunsAgainUntilItPassesOrItsRetriesAreSpent) {
    struct Case {
        std::size_t threads;
        int failing;  // attempts that fail before it passes
        std::uint64_t retries;
        const char* outcome;
        std::size_t attempts;
    };
    // Retries come on top of the first attempt: a test that fails 5 times with 2 retries is tried
    // 3 times and stays failed, and with 0 retries it is tried once. Failing once with 2 retries
    // takes 2 attempts, so the third is not used.
    const Case cases[] = {
        {1, 1, 2, "ok", 2}, {2, 1, 2, "ok", 2}, {1, 5, 2, "failed", 3}, {2, 5, 2, "failed", 3}, {2, 1, 0, "failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.threads << " threads, " << c.retries << " retries, failing " << c.failing);
        auto attempts = std::make_shared<std::atomic<int>>(0);
        RunLoopConfig config;
        config.retries = c.retries;
        EventLog log;
        ASSERT_TRUE(execute_run(with_threads(c.threads),
                                table(passing("a"), failing_at_first("flaky", c.failing, attempts), passing("z")),
                                log.handler(), config));
        // One start and one result, whatever happened between them.
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "start flaky"), 1);
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), std::string("result flaky ") + c.outcome), 1);
        // 2 leading lines and a pair for each of the 3 tests, so the retries add no lines of their
        // own.
        EXPECT_EQ(log.lines.size(), 8u);
        EXPECT_EQ(*attempts, int(c.attempts));
        const TestCompletion& result = log.result("flaky");
        ASSERT_EQ(result.attempts(), c.attempts);
        const std::string last = "attempt " + std::to_string(c.attempts) + "\n";
        // Compares the beginning alone, because the output may hold more after it, such as a panic
        // message.
        EXPECT_EQ(result.captured_output.to_string().substr(0, last.size()), last);
        for (std::size_t i = 0; i < result.earlier_attempts.size(); ++i) {
            // The list holds the attempts before the last one, oldest first, so entry i is attempt
            // i + 1. The last attempt is the completion itself.
            const FailedAttempt& earlier = result.earlier_attempts[i];
            EXPECT_EQ(outcome_word(earlier.outcome), "failed");
            // "attempt 1" and its newline are 10 characters, which fits as long as the attempt has
            // a single digit.
            EXPECT_EQ(earlier.captured_output.to_string().substr(0, 10), "attempt " + std::to_string(i + 1) + "\n");
            EXPECT_EQ(earlier.details.panic_message, "attempt " + std::to_string(i + 1) + " failed");
        }
    }
}

// A benchmark object has one owner and runs once; its failure stands.
TEST(Retries, ABenchmarkObjectRunsOnce) {
    auto runs = std::make_shared<std::atomic<int>>(0);
    RunLoopConfig config;
    // Three retries would allow four runs; the count below shows that none of them is used for a
    // benchmark.
    config.retries = 3;
    EventLog log;
    ASSERT_TRUE(execute_run(with_threads(1),
                            table(bench("b",
                                        [runs](BenchContext&) -> BodyResult {
                                            ++*runs;
                                            panic("benchmark broke");
                                        })),
                            log.handler(), config));
    EXPECT_EQ(*runs, 1);
    EXPECT_EQ(log.result("b").attempts(), 1u);
}

// Told before a start that nothing more may start, the loop starts nothing more and ends once the
// running tests have finished. A serial loop asks before every start, a parallel one before a start
// with nothing else running.
TEST(BeforeStart, DeclinedTheLoopStartsNothingMore) {
    struct Case {
        std::size_t threads;
        int going_on;  // answers that let the start go on, before the one that declines
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1, 1, {"filtered 0", "run 3", "start a", "result a ok", "start b"}},
        {2, 0, {"filtered 0", "run 3", "start a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        int asked = 0;
        RunLoopConfig config;
        // With going_on at 1 the first question gives 0 < 1 and the start goes on, the second
        // gives 1 < 1 and is declined. With 0 the very first one is declined.
        config.before_start = [&asked, &c]() -> Result<bool, IoError> { return asked++ < c.going_on; };
        EventLog log;
        // Being told to stop is not an error: the run still returns success, just with fewer
        // events.
        ASSERT_TRUE(execute_run(with_threads(c.threads), table(passing("a"), passing("b"), passing("c")), log.handler(),
                                config));
        EXPECT_THAT(log.lines, ElementsAreArray(c.lines));
    }
}

}  // namespace
}  // namespace tavu::test
