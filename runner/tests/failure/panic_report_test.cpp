// The panic report and the abort texts, each checked in a fresh process: the note flag, the backtrace
// setting and the abort paths are process-wide.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/thread_hooks.hpp"
#include "capture/thread_identity.hpp"
#include "failure/crash_signals.hpp"
#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"
#include "failure/panic_report.hpp"
#include "output/fd_write.hpp"
#include "runner/tests/support/output_patterns.hpp"

namespace tavu::test {
namespace {

using testing::whole_output_pattern;

constexpr std::string_view ENABLE_NOTE =
    "note: run with `TAVU_BACKTRACE=1` environment variable to display a backtrace\n";
// Ends a short backtrace in place of ENABLE_NOTE. A full backtrace is expected to carry neither
// note.
constexpr std::string_view OMITTED_NOTE =
    "note: Some details are omitted, run with `TAVU_BACKTRACE=full` for a verbose backtrace.\n";
constexpr std::string_view THIS_FILE = "runner/tests/failure/panic_report_test.cpp";
// Backtrace frames are expected with this on-disk path, while the report header shows the shorter
// THIS_FILE, so the two are kept apart.
const std::string THIS_FILE_ON_DISK = std::string(TAVU_SOURCE_DIR) + "/runner/tests/failure/panic_report_test.cpp";
// No report expected in these tests shows this location: a panic brings its own, and the one plain
// exception here never reaches a boundary.
const SourceLocation BOUNDARY{"suite/table.cpp", 7, 3};

// The reports point at these lines and columns, so the formatter leaves them.
// clang-format off
constexpr std::uint32_t RAISING_LINE = __LINE__ + 3;
constexpr std::uint32_t RAISING_COLUMN = 10;  // the '(' of the call
[[gnu::noinline]] void raise_failure(const char* message) {
    panic(message);
}

// The offset counts down from this line to the call inside the body, as RAISING_LINE does for its
// own function, so a line added in between makes the expected reports wrong. Inlining is off so
// that each function has a frame of its own, and the empty asm after the call keeps it from
// becoming a tail call, which would drop the body's frame from the backtrace.
constexpr std::uint32_t BODY_LINE = __LINE__ + 2;
[[gnu::noinline]] void failing_test_body() {
    raise_failure("failure in body");
    asm volatile("");
}

// clang-format on

[[gnu::noinline]] void cannot_unwind() noexcept { raise_failure("cannot unwind"); }

// Only "{}" is filled here. "{tid}" passes through format() untouched and is left for
// whole_output_pattern, since a thread id differs from run to run.
std::string header(std::string_view thread, std::string_view message) {
    return format("\nthread '{}' ({tid}) panicked at {}:{}:{}:\n{}\n", thread, THIS_FILE, RAISING_LINE, RAISING_COLUMN,
                  message);
}

// In the child: fixes the backtrace setting (unset when null), runs the scenario and leaves with 0.
void run_scenario(const char* backtrace_setting, const std::function<void()>& scenario) {
    // Set on both branches, so a value inherited from the developer's environment cannot decide
    // the outcome.
    if (backtrace_setting != nullptr) {
        ::setenv("TAVU_BACKTRACE", backtrace_setting, 1);
    } else {
        ::unsetenv("TAVU_BACKTRACE");
    }
    scenario();
    // Leaves without exit handlers, static destructors or a flush of stdio. Status 0 also means
    // that the scenario returned, which fails the tests that expect a signal.
    std::_Exit(0);
}

// Takes a plain function pointer, so the lambdas passed in cannot capture. The payload is dropped
// because these tests look only at what gets written.
void catch_at_boundary(void (*body)()) { (void)call_at_boundary(body, BOUNDARY); }

class PanicReport : public ::testing::Test {
protected:
    // In this style the child starts the test binary anew instead of continuing a fork of the
    // parent, so process-wide state such as the first-report flag is fresh for each EXPECT_EXIT.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The first two reports land in the worker's buffer and the third goes straight to standard error.
// The note is expected after the first alone, so a captured report uses it up for the whole
// process.
TEST_F(PanicReport, OnlyTheFirstReportCarriesTheNoteAndEachNamesItsThread) {
    const auto scenario = [] {
        install_capture_hooks();
        std::thread worker([] {
            set_current_thread_name("suite::first");
            auto buffer = std::make_shared<CaptureBuffer>();
            set_capture_target(buffer);
            catch_at_boundary([] { raise_failure("first failure"); });
            // Created by a test: inherits its capture target, has no name.
            std::thread spawned([] { catch_at_boundary([] { raise_failure("second failure"); }); });
            // Joined before the buffer is taken, otherwise the second report could arrive too late
            // to be in it.
            spawned.join();
            take_capture_target();
            // EXPECT_EXIT matches the child's standard error only, so the captured reports have to
            // be written there. This happens before the worker ends, which puts them ahead of the
            // third report.
            detail::write_to_fd(STDERR_FILENO, buffer->take().to_string());
        });
        worker.join();
        catch_at_boundary([] { raise_failure("third failure\nwith a second line"); });
    };
    const std::string expected = header("suite::first", "first failure") + std::string(ENABLE_NOTE) +
                                 header("<unnamed>", "second failure") +
                                 header("main", "third failure\nwith a second line");
    EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::ExitedWithCode(0), whole_output_pattern(expected));
}

TEST_F(PanicReport, LongMessagesAndOpaquePayloadsOnStandardError) {
    const auto scenario = [] {
        // The temporary string lives until the end of the full expression, so the pointer stays
        // valid for the whole call.
        catch_at_boundary([] { raise_failure(std::string(700, 'y').c_str()); });
        catch_at_boundary([] {
            // The location is given by hand and must show up unchanged as f.cpp:9:5. The report
            // has a fixed text for such a payload and shows neither the value 1 nor its type.
            panic_with_payload(OpaquePayload{"int", std::make_shared<int>(1), &typeid(int)}, {"f.cpp", 9, 5});
        });
    };
    const std::string expected = header("main", std::string(700, 'y')) + std::string(ENABLE_NOTE) +
                                 "\nthread 'main' ({tid}) panicked at f.cpp:9:5:\nopaque panic payload (not text)\n";
    EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::ExitedWithCode(0), whole_output_pattern(expected));
}

struct BacktraceCase {
    const char* name;
    const char* setting;
    std::string after_header;
};

// format() fills the "{}" in order, path then line for each of the two frames and the note last.
// "{index}" and "{n}" stay in the text for whole_output_pattern, so frame numbers and columns are
// not pinned.
const std::string SHORT_BACKTRACE = format(
    "stack backtrace:\n"
    "{index}: tavu::test::(anonymous namespace)::raise_failure(char const*)\n"
    "             at {}:{}:{n}\n"
    "{index}: tavu::test::(anonymous namespace)::failing_test_body()\n"
    "             at {}:{}:{n}\n"
    "{}",
    THIS_FILE_ON_DISK, RAISING_LINE, THIS_FILE_ON_DISK, BODY_LINE, OMITTED_NOTE);

// Every frame from the reporter on, the test's among them, and no note.
const std::string FULL_BACKTRACE = format(
    "stack backtrace:\n"
    "{index}: tavu::test::write_panic_report(tavu::test::PanicInfo const&)\n"
    "             at {path}\n"
    "{frames}"
    "{index}: tavu::test::(anonymous namespace)::raise_failure(char const*)\n"
    "             at {}:{}:{n}\n"
    "{index}: tavu::test::(anonymous namespace)::failing_test_body()\n"
    "             at {}:{}:{n}\n"
    "{frames}",
    THIS_FILE_ON_DISK, RAISING_LINE, THIS_FILE_ON_DISK, BODY_LINE);

// Must stay below the two backtrace strings: they are built at start-up in order of definition,
// and the table copies them. An empty setting counts as set and gives the short form, unlike an
// unset one, which the other tests show to behave like "0".
const BacktraceCase BACKTRACE_CASES[] = {
    {"zero_is_off", "0", std::string(ENABLE_NOTE)},
    {"one_is_short", "1", SHORT_BACKTRACE},
    {"empty_is_short", "", SHORT_BACKTRACE},
    {"other_text_is_short", "yes", SHORT_BACKTRACE},
    {"full", "full", FULL_BACKTRACE},
};

// Lets a failing case be printed by its name instead of as raw bytes.
void PrintTo(const BacktraceCase& c, std::ostream* out) { *out << c.name; }

// PanicReport already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BacktraceSetting : public PanicReport, public ::testing::WithParamInterface<BacktraceCase> {};

TEST_P(BacktraceSetting, DecidesWhatFollowsTheHeader) {
    const char* const setting = GetParam().setting;
    const std::string expected = header("main", "failure in body") + GetParam().after_header;
    EXPECT_EXIT(run_scenario(setting, [] { catch_at_boundary(&failing_test_body); }), ::testing::ExitedWithCode(0),
                whole_output_pattern(expected));
}

TEST_F(PanicReport, ShortBacktraceOfAClosureBodyLeavesOutTheCallMachinery) {
    const auto scenario = [] {
        // Calling through std::function puts its invocation frames between the boundary and the
        // body. The expected text is the same SHORT_BACKTRACE as for a bare function pointer, so
        // those frames must not show.
        const std::function<void()> closure = &failing_test_body;
        (void)call_at_boundary(closure, BOUNDARY);
    };
    const std::string expected = header("main", "failure in body") + SHORT_BACKTRACE;
    EXPECT_EXIT(run_scenario("1", scenario), ::testing::ExitedWithCode(0), whole_output_pattern(expected));
}

INSTANTIATE_TEST_SUITE_P(PanicReport, BacktraceSetting, ::testing::ValuesIn(BACKTRACE_CASES),
                         [](const ::testing::TestParamInfo<BacktraceCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

struct PanicsWhenDestroyed {
    ~PanicsWhenDestroyed() {
        // The second panic is caught inside the destructor. If it escaped, std::terminate would
        // end the process, as destructors are noexcept by default.
        catch_at_boundary([] { raise_failure("second, while unwinding"); });
    }
};

// The guard is built before the first panic, so its destructor runs during that panic's unwinding,
// after the first report is out. The setting is unset, yet the second report is expected with a
// full backtrace.
TEST_F(PanicReport, PanicWhileUnwindingGetsTheFullBacktrace) {
    const auto scenario = [] {
        catch_at_boundary([] {
            PanicsWhenDestroyed guard;
            raise_failure("first");
        });
    };
    const std::string expected = header("main", "first") + std::string(ENABLE_NOTE) +
                                 header("main", "second, while unwinding") +
                                 "stack backtrace:\n{index}: tavu::test::write_panic_report(tavu::test::PanicInfo "
                                 "const&)\n             at {path}\n{frames}";
    EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::ExitedWithCode(0), whole_output_pattern(expected));
}

// Restores standard error, then raises a panic while the reporter is writing (to a closed pipe).
int saved_stderr = -1;
// Built at start-up, so that it is ready before the handler can run. Index 0 selects the text
// alternative.
const PanicPayload NESTED_PAYLOAD{std::in_place_index<0>, "raised inside the reporter"};
void report_from_signal_handler(int) {
    ::dup2(saved_stderr, STDERR_FILENO);
    // The reporter's own entry, as panic() makes it; building a payload here would allocate.
    write_panic_report(PanicInfo{NESTED_PAYLOAD, {"nested.cpp", 3, 4}});
}

// With the read end closed, the outer report's write raises SIGPIPE, and the handler enters the
// reporter a second time while the first call is still in its write. The outer report is lost in
// the pipe, so only the nested text and the abort line are expected.
TEST_F(PanicReport, PanicInsideTheReporterAborts) {
    const auto scenario = [] {
        // Has to come before the pipe replaces standard error, or the handler would have nothing
        // to restore.
        saved_stderr = ::dup(STDERR_FILENO);
        int pipe_ends[2];
        // A failed assertion returns from the lambda, and the child then exits with 0, which fails
        // the expected SIGABRT.
        ASSERT_EQ(::pipe(pipe_ends), 0);
        ::close(pipe_ends[0]);
        ::dup2(pipe_ends[1], STDERR_FILENO);
        ::close(pipe_ends[1]);
        ::signal(SIGPIPE, &report_from_signal_handler);
        catch_at_boundary([] { raise_failure("outer"); });
    };
    EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::KilledBySignal(SIGABRT),
                whole_output_pattern("panicked at nested.cpp:3:4:\nraised inside the reporter\n"
                                     "thread panicked while processing panic. aborting.\n"));
}

// The report is written when the panic is raised; the exception then meets the noexcept of
// cannot_unwind and ends the process. Unlike capture_on_worker, this scenario installs no handlers
// of its own.
TEST_F(PanicReport, PanicThatCannotUnwindAbortsAfterItsReport) {
    const auto scenario = [] { cannot_unwind(); };
    const std::string expected =
        header("main", "cannot unwind") + std::string(ENABLE_NOTE) + "thread caused non-unwinding panic. aborting.\n";
    EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::KilledBySignal(SIGABRT), whole_output_pattern(expected));
}

// Standard output joins standard error, so that the order of the two shows in one text.
void capture_on_worker(void (*body)()) {
    // Text still buffered must go to the old standard output before the descriptor is replaced, or
    // it would turn up in the matched text.
    std::fflush(stdout);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    install_output_dispatch();
    install_capture_hooks();
    install_terminate_handler();
    std::thread worker([body] {
        set_current_thread_name("suite::aborting");
        // Nothing here takes the buffer back, so "printed before" can reach standard error only if
        // the abort path writes it out. The bodies passed in are meant not to return.
        set_capture_target(std::make_shared<CaptureBuffer>());
        std::printf("printed before\n");
        body();
    });
    worker.join();
}

TEST_F(PanicReport, PanicThatCannotUnwindFirstWritesTheCapturedOutput) {
    const std::string expected = "printed before\n" + header("suite::aborting", "cannot unwind") +
                                 std::string(ENABLE_NOTE) + "thread caused non-unwinding panic. aborting.\n";
    EXPECT_EXIT(run_scenario(nullptr, [] { capture_on_worker(&cannot_unwind); }), ::testing::KilledBySignal(SIGABRT),
                whole_output_pattern(expected));
}

// A reporter told up front that its panic cannot unwind first hands the captured output over; the
// report then goes to standard error, the capture target being gone.
void report_panic_that_cannot_unwind() {
    const PanicPayload payload{std::in_place_index<0>, "known not to unwind"};
    write_panic_report(PanicInfo{payload, {"f.cpp", 2, 3}, /*can_unwind=*/false});
    // write_panic_report returns even for a panic that cannot unwind, so the abort is made here.
    // That is why the expected text lacks the "non-unwinding panic" line.
    std::abort();
}

TEST_F(PanicReport, ReportOfAPanicKnownNotToUnwindFollowsTheCapturedOutput) {
    const std::string expected =
        "printed before\n\nthread 'suite::aborting' ({tid}) panicked at f.cpp:2:3:\n"
        "known not to unwind\n" +
        std::string(ENABLE_NOTE);
    EXPECT_EXIT(run_scenario(nullptr, [] { capture_on_worker(&report_panic_that_cannot_unwind); }),
                ::testing::KilledBySignal(SIGABRT), whole_output_pattern(expected));
}

[[gnu::noinline]] void throw_plain_failure() { throw std::runtime_error("plain failure"); }
// The exception cannot pass the noexcept, so std::terminate runs. It is no panic, and no panic
// header is expected.
[[gnu::noinline]] void throws_through_noexcept() noexcept { throw_plain_failure(); }

// The pattern is a hand-written regular expression because it needs an alternative for each
// runtime. Parentheses and plus signs from the messages are therefore escaped, and the anchors
// make it cover the whole output.
TEST_F(PanicReport, OtherTerminationAlsoWritesTheCapturedOutputFirst) {
    // Then the C++ runtime's own termination text, worded by each runtime its own way
    // (tavu/base/standard_library.hpp).
    const std::string pattern =
        "^printed before\n"
        "(terminate called after throwing an instance of 'std::runtime_error'\n  what\\(\\):  plain failure\n"
        "|libc\\+\\+abi: terminating due to uncaught exception of type std::runtime_error: plain failure\n)$";
    EXPECT_EXIT(run_scenario(nullptr, [] { capture_on_worker(&throws_through_noexcept); }),
                ::testing::KilledBySignal(SIGABRT), pattern);
}

volatile int recursion_limit = -1;  // never reached; keeps the recursion from looking endless

// The volatile array makes each call use at least 512 bytes of stack, so an 8 MiB stack is used up
// within 16,384 calls.
[[gnu::noinline]] int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == recursion_limit) return frame[0];
    // Reading the frame after the call returns keeps this from being a tail call, which could
    // become a loop that never overflows.
    return recurse(depth + 1) + frame[0];
}

void* recurse_on_thread(void*) {
    recurse(0);
    return nullptr;
}

struct OverflowCase {
    const char* name;
    // An overflow in a thread without a name is expected as "<unknown>", whereas a panic report
    // calls such a thread "<unnamed>".
    const char* thread_shown;
    void (*run)();
};

const OverflowCase OVERFLOW_CASES[] = {
    {"main_thread", "main", [] { recurse(0); }},
    {"named_thread", "suite::deep",
     [] {
         std::thread([] {
             set_current_thread_name("suite::deep");
             recurse(0);
         }).join();
     }},
    {"unnamed_thread", "<unknown>", [] { std::thread([] { recurse(0); }).join(); }},
    {"raw_thread", "<unknown>",
     [] {
         pthread_t thread;
         // If the thread cannot be created the scenario simply returns, and the exit status 0
         // fails the test.
         if (pthread_create(&thread, nullptr, &recurse_on_thread, nullptr) == 0) pthread_join(thread, nullptr);
     }},
};

void PrintTo(const OverflowCase& c, std::ostream* out) { *out << c.name; }

class StackOverflow : public PanicReport, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(StackOverflow, IsReportedBeforeTheAbort) {
    void (*const run)() = GetParam().run;
    const std::string expected =
        format("\nthread '{}' ({tid}) has overflowed its stack\nfatal runtime error: stack overflow, aborting\n",
               GetParam().thread_shown);
    EXPECT_EXIT(run_scenario(nullptr,
                             [run] {
                                 // Installed once, on the main thread, before the case creates its
                                 // own. The table expects threads created later to be covered too.
                                 install_stack_overflow_handler();
                                 run();
                             }),
                ::testing::KilledBySignal(SIGABRT), whole_output_pattern(expected));
}

INSTANTIATE_TEST_SUITE_P(PanicReport, StackOverflow, ::testing::ValuesIn(OVERFLOW_CASES),
                         [](const ::testing::TestParamInfo<OverflowCase>& info) {
                             return std::string(info.param.name);
                         });

void write_through_null() {
    // The outer volatile hides the null value from the optimizer, and the inner one keeps the
    // store from being removed.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

TEST_F(PanicReport, OtherSegmentationFaultsKeepTheirUsualEnd) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "under a sanitizer the usual end of a fault is the sanitizer's own report";
#endif
    // On the main thread, whose guard area is known up front, and on a created thread, whose guard
    // area is looked up at the fault.
    const std::vector<void (*)()> faults = {&write_through_null, [] { std::thread(&write_through_null).join(); }};
    for (void (*const fault)() : faults) {
        const auto scenario = [fault] {
            install_stack_overflow_handler();
            fault();
        };
        // SIGSEGV rather than SIGABRT, with nothing on standard error, shows that the overflow
        // handler did not take a null write for an overflow.
        EXPECT_EXIT(run_scenario(nullptr, scenario), ::testing::KilledBySignal(SIGSEGV), whole_output_pattern(""));
    }
}

}  // namespace
}  // namespace tavu::test
