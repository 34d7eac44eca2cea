#include "runner_scenarios.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/numbers.hpp"
#include "capture/capture.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/thread_hooks.hpp"
#include "console/console_run.hpp"
#include "execution/run_loop.hpp"
#include "execution/test_worker.hpp"
#include "failure/crash_signals.hpp"
#include "output/runner_streams.hpp"
#include "selection/selection.hpp"
#include "timing.hpp"

namespace tavu::test::bench {
namespace {

constexpr auto SLEEP_PER_TEST = std::chrono::milliseconds(10);
constexpr std::size_t MEMORY_TEST_COUNT = 10'000;  // a large suite

// ---- Tables of tests ----

std::string test_name(std::size_t index) {
    // The prefix has 22 characters and a 64-bit index at most 20 digits, so the name fits with its
    // terminator. Padding to five digits gives indexes up to 99,999 names of equal length: 20
    // becomes bench::scenario::test_00020. The substring filters in selection() rely on that.
    char name[64];
    std::snprintf(name, sizeof name, "bench::scenario::test_%05zu", index);
    return name;
}

TestCase make_test(std::size_t index, TestBody body) {
    TestDescriptor descriptor;
    descriptor.name = test_name(index);
    descriptor.source_file = "bench/runner_scenarios.cpp";
    // All tests share one source position; only the name tells them apart.
    descriptor.start_line = 1;
    descriptor.start_col = 1;
    return TestCase{std::move(descriptor), std::move(body)};
}

// `count` tests that all run `body`.
std::vector<TestCase> tests_running(std::size_t count, TestFn body) {
    std::vector<TestCase> tests;
    tests.reserve(count);
    // The body is copied, not moved, because the next iteration needs it again.
    for (std::size_t i = 0; i < count; ++i) tests.push_back(make_test(i, TestFunction{body}));
    return tests;
}

std::vector<TestCase> tests_of(TestBodies bodies, std::size_t count) {
    switch (bodies) {
        case TestBodies::Trivial: return tests_running(count, [] { return BodyResult::success(); });
        case TestBodies::Printing:
            return tests_running(count, [] {
                std::cout << "a line printed by a test\n";
                return BodyResult::success();
            });
        case TestBodies::Sleeping:
            return tests_running(count, [] {
                std::this_thread::sleep_for(SLEEP_PER_TEST);
                return BodyResult::success();
            });
    }
    // Reached only with a value outside the enumeration; the table is then empty.
    return {};
}

RunOptions options_with_threads(std::size_t threads) {
    RunOptions options;
    options.thread_count = threads;
    return options;
}

// Runs the loop with an event handler that only counts; gives the number of results.
std::size_t run_tests(const RunOptions& options, std::vector<TestCase> tests) {
    std::size_t results = 0;
    RunEventHandler handler = [&](RunEvent event) -> IoStatus {
        if (std::holds_alternative<event::Result>(event)) ++results;
        return {};
    };
    IoStatus status = execute_run(options, std::move(tests), handler, RunLoopConfig{});
    if (!status) {
        std::cerr << "run failed: " << io_error_text(status.error()) << "\n";
        std::exit(1);
    }
    return results;
}

// ---- Peak memory ----

// The peak resident size of this process's own address space. Not getrusage's: a process started by
// posix_spawn inherits there the peak of the parent it shared its memory with until exec, and a
// scenario's growth under that peak did not show.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    constexpr std::string_view KEY = "VmHWM:";
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(KEY)) continue;
        // "VmHWM:\t    3880 kB": the digits between the blanks and the unit.
        const std::string_view value = std::string_view(line).substr(KEY.size());
        const std::size_t start = std::min(value.find_first_not_of(" \t"), value.size());
        const std::size_t end = std::min(value.find(' ', start), value.size());
        if (const Result<std::uint64_t, std::string> kib = parse_unsigned(value.substr(start, end - start))) {
            return long(*kib);
        }
        break;
    }
    std::cerr << "/proc/self/status gives no readable peak resident size\n";
    std::exit(1);
}

constexpr std::size_t LARGE_OUTPUT_BYTES = std::size_t(256) << 20;    // one failing test's output
constexpr std::size_t PASSING_OUTPUT_BYTES = std::size_t(100) << 10;  // each passing test's output
constexpr std::size_t WRITE_BYTES = 4096;                             // a typical write of a printing program

// Prints `bytes` bytes of text lines in writes of WRITE_BYTES.
void print_bytes(std::size_t bytes) {
    // Built once and shared by all calls, so a printing test adds no block of its own to the
    // measured memory. Lines are 79 characters and a newline; 4096 is 51 such lines and 16
    // characters over, which run on into the first line of the next write.
    static const std::string block = [] {
        std::string text(WRITE_BYTES, 'x');
        for (std::size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
        return text;
    }();
    for (std::size_t done = 0; done < bytes; done += block.size()) {
        // The last write is cut to what remains: 5,000 bytes go out as 4,096 and 904, while 100
        // KiB is exactly 25 full writes.
        std::cout.write(block.data(), std::streamsize(std::min(block.size(), bytes - done)));
    }
}

// The whole console run (report included, to the process's standard output) of `tests`.
void run_console_with(RunOptions options, std::vector<TestCase> tests) {
    // Only memory scenarios come here, so this exit ends the child process, and peak_memory sees
    // the failure in its exit status.
    if (!run_console(options, std::move(tests), standard_output_sink())) std::exit(1);
}

RunOptions options_in(ReportFormat format) {
    // Two threads, as in the trivial-2-threads scenario, so that the memory figures differ by
    // workload and format and not by thread count.
    RunOptions options = options_with_threads(2);
    options.format = format;
    return options;
}

void one_failing_test_printing_large_output(ReportFormat format) {
    std::vector<TestCase> tests;
    tests.push_back(make_test(0, TestFunction{[] {
                                  print_bytes(LARGE_OUTPUT_BYTES);
                                  return BodyResult::failure("printed a lot");
                              }}));
    run_console_with(options_in(format), std::move(tests));
}

void run_memory_scenario(MemoryScenario scenario) {
    switch (scenario) {
        case MemoryScenario::TrivialTwoThreads:
            run_tests(options_with_threads(2), tests_of(TestBodies::Trivial, MEMORY_TEST_COUNT));
            return;
        case MemoryScenario::TrivialConsole:
            run_console_with(options_in(ReportFormat::Pretty), tests_of(TestBodies::Trivial, MEMORY_TEST_COUNT));
            return;
        case MemoryScenario::PassingConsole:
            run_console_with(options_in(ReportFormat::Pretty), tests_running(MEMORY_TEST_COUNT, [] {
                                 print_bytes(PASSING_OUTPUT_BYTES);
                                 return BodyResult::success();
                             }));
            return;
        case MemoryScenario::LargePretty: one_failing_test_printing_large_output(ReportFormat::Pretty); return;
        case MemoryScenario::LargeTerse: one_failing_test_printing_large_output(ReportFormat::Terse); return;
        case MemoryScenario::LargeJson: one_failing_test_printing_large_output(ReportFormat::Json); return;
        case MemoryScenario::LargeJunit: one_failing_test_printing_large_output(ReportFormat::Junit); return;
    }
}

}  // namespace

void install_runner_hooks() {
    // As a test program's run does: with the crash reports comes stack overflow detection, and with
    // it the signal stack each test's thread sets, a call the named bare loop makes too.
    install_crash_reports();
    install_output_dispatch();
    install_capture_hooks();
}

// Takes off the capture hooks only; the output dispatch stays installed.
void remove_runner_hooks() { remove_capture_hooks(); }

std::size_t runner_stack_size() { return worker_stack_size(); }

Figure runner_loop(TestBodies bodies, std::size_t count, std::size_t threads) {
    const RunOptions options = options_with_threads(threads);
    return micros_per_test(timing_of([&] { return tests_of(bodies, count); },
                                     [&](std::vector<TestCase> tests) { run_tests(options, std::move(tests)); }),
                           count);
}

// `filters` must lie between 1 and the table size: zero would divide by zero, and more would make
// the step 0 and every filter the same. 5,000 filters give a step of 20 and name tests 0, 20, 40
// and so on to 99,980.
Figure selection(std::size_t filters, Matching matching) {
    constexpr std::size_t TABLE_SIZE = 100'000;
    RunOptions options;
    options.exact_match = matching == Matching::Exact;
    const std::size_t step = TABLE_SIZE / filters;
    for (std::size_t i = 0; i < filters; ++i) {
        const std::string name = test_name(i * step);
        // A substring filter drops the prefix, leaving for example test_00020. With five digits in
        // every name it still matches one test only.
        options.filters.push_back(options.exact_match ? name : name.substr(name.find("test_")));
    }
    std::vector<TestCase> kept;  // released after the timing
    const Timing timing =
        timing_of([] { return tests_of(TestBodies::Trivial, TABLE_SIZE); },
                  [&](std::vector<TestCase> tests) { kept = select_tests(options, std::move(tests)); });
    // Each filter matches exactly one test and no two name the same one, so any other count means
    // the timed work was not the intended selection.
    if (kept.size() != filters) {
        std::cerr << "selection kept " << kept.size() << " tests, not " << filters << "\n";
        std::exit(1);
    }
    return millis_per_run(timing);
}

Figure peak_memory(MemoryScenario scenario) {
    const long before = peak_resident_kib();
    run_memory_scenario(scenario);
    std::fflush(real_stdout());
    return Figure{double(peak_resident_kib() - before) / 1024.0, Unit::MiB};
}

}  // namespace tavu::test::bench
