// Measures the run loop against a bare thread-per-test loop, and checks the figures against targets.
// Each scenario is a named function giving a figure; each target compares two figures (or one against a
// bound). New scenarios and targets are added to the two tables in main().
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "capture/capture.hpp"
#include "capture/output_dispatch.hpp"
#include "capture/thread_hooks.hpp"
#include "console/console_run.hpp"
#include "execution/run_loop.hpp"
#include "execution/test_worker.hpp"
#include "output/runner_streams.hpp"
#include "programs/runner_thread_calls.hpp"
#include "selection/selection.hpp"

namespace tavu::test::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t TEST_COUNT = 10'000;
constexpr std::size_t SLEEPING_TEST_COUNT = 200;
constexpr auto SLEEP_PER_TEST = std::chrono::milliseconds(10);
// Timed scenarios run this many rounds, each round every scenario once in turn, and keep their best
// round: the machine's speed drifts, and taking turns lets the drift reach every scenario alike.
constexpr int ROUNDS = 5;

enum class Unit { MicrosPerTest, MillisPerRun, Seconds, MiB };

struct Figure {
    double value;
    Unit unit;
    // Processor time of the process (all threads) in the same unit, where it is measured: it shows
    // the cost of the work itself when other processes compete for the processors.
    std::optional<double> cpu = std::nullopt;
};

struct Scenario {
    std::string name;
    std::function<Figure()> measure;
    bool once = false;  // a figure that already sums up many runs (a median, a peak): one round only
};

// `measured` / `baseline` (or `measured` alone when there is no baseline) must not exceed `limit`.
struct Target {
    std::string description;
    std::string measured;
    std::string baseline;  // empty: compare the figure itself with the limit
    double limit;
};

// ---- Tables of tests ----

std::string test_name(std::size_t index) {
    char name[64];
    std::snprintf(name, sizeof name, "bench::scenario::test_%05zu", index);
    return name;
}

TestCase make_test(std::size_t index, TestBody body) {
    TestDescriptor descriptor;
    descriptor.name = test_name(index);
    descriptor.source_file = "bench/runner_bench.cpp";
    descriptor.start_line = 1;
    descriptor.start_col = 1;
    return TestCase{std::move(descriptor), std::move(body)};
}

// `count` tests that all run `body`.
std::vector<TestCase> tests_running(std::size_t count, TestFn body) {
    std::vector<TestCase> tests;
    tests.reserve(count);
    for (std::size_t i = 0; i < count; ++i) tests.push_back(make_test(i, TestFunction{body}));
    return tests;
}

std::vector<TestCase> trivial_tests(std::size_t count) {
    return tests_running(count, [] { return BodyResult::success(); });
}

std::vector<TestCase> printing_tests(std::size_t count) {
    return tests_running(count, [] {
        std::cout << "a line printed by a test\n";
        return BodyResult::success();
    });
}

std::vector<TestCase> sleeping_tests(std::size_t count) {
    return tests_running(count, [] {
        std::this_thread::sleep_for(SLEEP_PER_TEST);
        return BodyResult::success();
    });
}

// ---- Timing ----

struct Timing {
    double wall_seconds;
    double cpu_seconds;
};

double cpu_seconds_so_far() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One run of `run` (wall and processor time), which gets a fresh input from `prepare` (not timed).
template <class Prepare, class Run>
Timing timing_of(Prepare prepare, Run run) {
    auto input = prepare();
    const double cpu_start = cpu_seconds_so_far();
    const auto start = Clock::now();
    run(std::move(input));
    return Timing{std::chrono::duration<double>(Clock::now() - start).count(), cpu_seconds_so_far() - cpu_start};
}

Figure micros_per_test(const Timing& timing, std::size_t count) {
    return Figure{timing.wall_seconds * 1e6 / double(count), Unit::MicrosPerTest,
                  timing.cpu_seconds * 1e6 / double(count)};
}

Figure seconds(const Timing& timing) { return Figure{timing.wall_seconds, Unit::Seconds, timing.cpu_seconds}; }

// ---- The bare loop: a fresh thread per trivial test, its completion handed to the main thread ----

class IndexQueue {
public:
    void push(std::size_t index) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(index);
        }
        ready_.notify_one();
    }
    std::size_t pop() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        const std::size_t index = queue_.front();
        queue_.erase(queue_.begin());
        return index;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::size_t> queue_;
};

struct BareJob {
    std::size_t index;
    IndexQueue* done;
};

void* bare_worker(void* raw) {
    auto* job = static_cast<BareJob*>(raw);
    job->done->push(job->index);
    return nullptr;
}

// A bare worker that first makes the two system calls every test thread of the runner makes.
void* named_bare_worker(void* raw) {
    make_runner_thread_calls("bench::scenari");
    return bare_worker(raw);
}

void bare_loop(std::size_t count, std::size_t at_once, void* (*worker)(void*) = &bare_worker) {
    IndexQueue done;
    std::vector<BareJob> jobs(count);
    std::vector<pthread_t> threads(count);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, worker_stack_size());
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < count || running > 0) {
        while (running < at_once && next < count) {
            jobs[next] = BareJob{next, &done};
            pthread_create(&threads[next], &attributes, worker, &jobs[next]);
            ++next;
            ++running;
        }
        pthread_join(threads[done.pop()], nullptr);
        --running;
    }
    pthread_attr_destroy(&attributes);
}

// ---- The runner ----

RunOptions options_with_threads(std::size_t threads) {
    RunOptions options;
    options.thread_count = threads;
    return options;
}

// Runs the loop with an event handler that only counts; gives the number of results.
std::size_t run_tests(const RunOptions& options, std::vector<TestCase> tests,
                      const RunLoopConfig& config = RunLoopConfig{}) {
    std::size_t results = 0;
    RunEventHandler handler = [&](RunEvent event) -> IoStatus {
        if (std::holds_alternative<event::Result>(event)) ++results;
        return {};
    };
    IoStatus status = execute_run(options, std::move(tests), handler, config);
    if (!status) {
        std::cerr << "run failed: " << io_error_text(status.error()) << "\n";
        std::exit(1);
    }
    return results;
}

Figure runner_scenario(std::vector<TestCase> (*make)(std::size_t), std::size_t count, std::size_t threads,
                       const RunLoopConfig& config = RunLoopConfig{}) {
    const RunOptions options = options_with_threads(threads);
    return micros_per_test(
        timing_of([&] { return make(count); },
                  [&](std::vector<TestCase> tests) { run_tests(options, std::move(tests), config); }),
        count);
}

// Thread creation that always answers "not now": every test runs on the loop's thread, which leaves
// the loop's own cost per test.
int refuse_thread(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

RunLoopConfig without_threads() {
    RunLoopConfig config;
    config.spawn = &refuse_thread;
    return config;
}

// ---- Peak memory, in a fresh process ----

long max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Memory scenarios run in a fresh copy of this program (started with MEMORY_SCENARIO_FLAG and the
// scenario's name), so that nothing earlier scenarios left in the heap hides their growth.
constexpr const char* MEMORY_SCENARIO_FLAG = "--memory-scenario";

constexpr std::size_t LARGE_OUTPUT_BYTES = std::size_t(256) << 20;    // one failing test's output
constexpr std::size_t PASSING_OUTPUT_BYTES = std::size_t(100) << 10;  // each passing test's output
constexpr std::size_t WRITE_BYTES = 4096;                             // a typical write of a printing program

// Prints `bytes` bytes of text lines in writes of WRITE_BYTES.
void print_bytes(std::size_t bytes) {
    static const std::string block = [] {
        std::string text(WRITE_BYTES, 'x');
        for (std::size_t i = 79; i < text.size(); i += 80) text[i] = '\n';
        return text;
    }();
    for (std::size_t done = 0; done < bytes; done += block.size()) {
        std::cout.write(block.data(), std::streamsize(std::min(block.size(), bytes - done)));
    }
}

// The whole console run (report included, to the process's standard output) of `tests`.
void run_console_with(RunOptions options, std::vector<TestCase> tests) {
    if (!run_console(options, std::move(tests), standard_output_sink())) std::exit(1);
}

RunOptions options_in(ReportFormat format) {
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

const std::map<std::string, std::function<void()>>& memory_scenarios() {
    static const std::map<std::string, std::function<void()>> scenarios = {
        {"trivial-2-threads", [] { run_tests(options_with_threads(2), trivial_tests(TEST_COUNT)); }},
        {"trivial-console", [] { run_console_with(options_in(ReportFormat::Pretty), trivial_tests(TEST_COUNT)); }},
        {"passing-100k-console",
         [] {
             run_console_with(options_in(ReportFormat::Pretty), tests_running(TEST_COUNT, [] {
                                  print_bytes(PASSING_OUTPUT_BYTES);
                                  return BodyResult::success();
                              }));
         }},
        {"large-pretty", [] { one_failing_test_printing_large_output(ReportFormat::Pretty); }},
        {"large-terse", [] { one_failing_test_printing_large_output(ReportFormat::Terse); }},
        {"large-json", [] { one_failing_test_printing_large_output(ReportFormat::Json); }},
        {"large-junit", [] { one_failing_test_printing_large_output(ReportFormat::Junit); }},
    };
    return scenarios;
}

// In the fresh process: runs the scenario (its report goes to /dev/null) and prints the growth of the
// peak resident size in KiB.
int run_memory_scenario(const std::string& name) {
    const auto scenario = memory_scenarios().find(name);
    if (scenario == memory_scenarios().end()) return 2;
    const int figure_out = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (figure_out < 0 || null < 0 || dup2(null, STDOUT_FILENO) < 0) return 1;
    close(null);
    install_output_dispatch();
    install_capture_hooks();
    const long before = max_rss_kib();
    scenario->second();
    std::fflush(real_stdout());
    const std::string figure = std::to_string(max_rss_kib() - before) + "\n";
    return write(figure_out, figure.data(), figure.size()) == ssize_t(figure.size()) ? 0 : 1;
}

Figure peak_memory_of(const std::string& scenario) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        execl("/proc/self/exe", "runner_bench", MEMORY_SCENARIO_FLAG, scenario.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    std::string output;
    char buffer[64];
    ssize_t count;
    while ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(count));
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty()) {
        std::cerr << "memory scenario " << scenario << " failed\n";
        std::exit(1);
    }
    return Figure{std::stod(output) / 1024.0, Unit::MiB};
}

// ---- Selection ----

constexpr std::size_t SELECTION_TABLE_SIZE = 100'000;
constexpr std::size_t MANY_FILTERS = 5'000;

// Selecting from a table of SELECTION_TABLE_SIZE tests with `filter_count` filters, each naming
// (part of) a different test spread over the table.
Figure selection_with(std::size_t filter_count, bool exact) {
    RunOptions options;
    options.exact_match = exact;
    const std::size_t step = SELECTION_TABLE_SIZE / filter_count;
    for (std::size_t i = 0; i < filter_count; ++i) {
        const std::string name = test_name(i * step);
        options.filters.push_back(exact ? name : name.substr(name.find("test_")));
    }
    std::vector<TestCase> kept;  // released after the timing
    const Timing timing =
        timing_of([] { return trivial_tests(SELECTION_TABLE_SIZE); },
                  [&](std::vector<TestCase> tests) { kept = select_tests(options, std::move(tests)); });
    if (kept.size() != filter_count) {
        std::cerr << "selection kept " << kept.size() << " tests, not " << filter_count << "\n";
        std::exit(1);
    }
    return Figure{timing.wall_seconds * 1e3, Unit::MillisPerRun, timing.cpu_seconds * 1e3};
}

// ---- Whole programs, started the way a CI job starts them ----

constexpr int START_UP_RUNS = 300;  // the start-up figure is the median of these
constexpr const char* UNSTABLE_GATE = "TAVU_TEST_UNSTABLE=1";

extern "C" char** environ;

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts the program with `args` (args[0] is its path) and `extra_env` on top of ours, reads its
// standard output through a pipe to the end (standard error goes to /dev/null) and waits for it.
// The program must exit with 0.
Timing run_program_once(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    for (const std::string& entry : extra_env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const double cpu_start = children_cpu_seconds();
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        std::cerr << "cannot start " << args[0] << "\n";
        std::exit(1);
    }
    char buffer[65536];
    while (read(pipe_ends[0], buffer, sizeof buffer) > 0) {
    }
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const Timing timing{std::chrono::duration<double>(Clock::now() - start).count(),
                        children_cpu_seconds() - cpu_start};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cerr << args[0] << " did not exit with 0\n";
        std::exit(1);
    }
    return timing;
}

// The median of START_UP_RUNS runs, in milliseconds per run.
Figure start_up_of(const std::vector<std::string>& args) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < START_UP_RUNS; ++i) {
        const Timing timing = run_program_once(args, {});
        wall.push_back(timing.wall_seconds);
        cpu.push_back(timing.cpu_seconds);
    }
    auto median = [](std::vector<double>& values) {
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        return values[values.size() / 2] * 1e3;
    };
    return Figure{median(wall), Unit::MillisPerRun, median(cpu)};
}

// The trivial suite of 10,000 tests run by the whole program in one report format.
Figure trivial_suite_in(std::string_view format) {
    std::vector<std::string> args = {TAVU_BENCH_TRIVIAL_SUITE, "--test-threads", "2", "--format", std::string(format)};
    std::vector<std::string> env;
    if (format == "json" || format == "junit") {
        args.insert(args.end(), {"-Z", "unstable-options"});
        env.push_back(UNSTABLE_GATE);
    }
    return seconds(run_program_once(args, env));
}

// ---- Report ----

std::string figure_text(const Figure& figure) {
    const char* unit = "";
    switch (figure.unit) {
        case Unit::MicrosPerTest: unit = "us/test"; break;
        case Unit::MillisPerRun: unit = "ms/run"; break;
        case Unit::Seconds: unit = "s"; break;
        case Unit::MiB: unit = "MiB"; break;
    }
    char text[96];
    if (figure.cpu) {
        std::snprintf(text, sizeof text, "%10.3f %-8s (processor %10.3f)", figure.value, unit, *figure.cpu);
    } else {
        std::snprintf(text, sizeof text, "%10.3f %-8s", figure.value, unit);
    }
    return text;
}

}  // namespace
}  // namespace tavu::test::bench

int main(int argc, char** argv) {
    using namespace tavu::test;
    using namespace tavu::test::bench;

    if (argc == 3 && std::string(argv[1]) == MEMORY_SCENARIO_FLAG) return run_memory_scenario(argv[2]);
    // An argument picks the scenarios whose name contains it (for profiling one of them).
    const std::string only = argc == 2 ? argv[1] : "";

    install_output_dispatch();
    install_capture_hooks();

    const std::vector<Scenario> scenarios = {
        {"bare loop, 1 at a time",
         [] {
             return micros_per_test(timing_of([] { return 0; }, [](int) { bare_loop(TEST_COUNT, 1); }), TEST_COUNT);
         }},
        {"bare loop, 2 at a time",
         [] {
             return micros_per_test(timing_of([] { return 0; }, [](int) { bare_loop(TEST_COUNT, 2); }), TEST_COUNT);
         }},
        {"named bare loop, 1 at a time",
         [] {
             return micros_per_test(
                 timing_of([] { return 0; }, [](int) { bare_loop(TEST_COUNT, 1, &named_bare_worker); }), TEST_COUNT);
         }},
        {"named bare loop, 2 at a time",
         [] {
             return micros_per_test(
                 timing_of([] { return 0; }, [](int) { bare_loop(TEST_COUNT, 2, &named_bare_worker); }), TEST_COUNT);
         }},
        {"runner, trivial, on the loop's thread",
         [] { return runner_scenario(&trivial_tests, TEST_COUNT, 1, without_threads()); }},
        {"runner, trivial, 1 thread", [] { return runner_scenario(&trivial_tests, TEST_COUNT, 1); }},
        {"runner, trivial, 2 threads", [] { return runner_scenario(&trivial_tests, TEST_COUNT, 2); }},
        {"runner, printing, 1 thread", [] { return runner_scenario(&printing_tests, TEST_COUNT, 1); }},
        {"runner, printing, 2 threads", [] { return runner_scenario(&printing_tests, TEST_COUNT, 2); }},
        {"runner, sleeping 10 ms, 1 thread",
         [] {
             const RunOptions options = options_with_threads(1);
             return seconds(timing_of([] { return sleeping_tests(SLEEPING_TEST_COUNT); },
                                      [&](std::vector<TestCase> tests) { run_tests(options, std::move(tests)); }));
         }},
        {"runner, sleeping 10 ms, 2 threads",
         [] {
             const RunOptions options = options_with_threads(2);
             return seconds(timing_of([] { return sleeping_tests(SLEEPING_TEST_COUNT); },
                                      [&](std::vector<TestCase> tests) { run_tests(options, std::move(tests)); }));
         }},
        {"peak memory, trivial, 2 threads", [] { return peak_memory_of("trivial-2-threads"); }, true},
        {"peak memory, trivial, console", [] { return peak_memory_of("trivial-console"); }, true},
        {"peak memory, passing 100 KiB each", [] { return peak_memory_of("passing-100k-console"); }, true},
        {"peak memory, failing 256 MiB, pretty", [] { return peak_memory_of("large-pretty"); }, true},
        {"peak memory, failing 256 MiB, terse", [] { return peak_memory_of("large-terse"); }, true},
        {"peak memory, failing 256 MiB, json", [] { return peak_memory_of("large-json"); }, true},
        {"peak memory, failing 256 MiB, junit", [] { return peak_memory_of("large-junit"); }, true},
        {"select 100,000 tests, 1 filter", [] { return selection_with(1, false); }},
        {"select 100,000 tests, 5,000 filters", [] { return selection_with(MANY_FILTERS, false); }},
        {"select 100,000 tests, 5,000 exact", [] { return selection_with(MANY_FILTERS, true); }},
        {"10,000 tests, bare thread-per-test program",
         [] { return seconds(run_program_once({TAVU_BENCH_BARE_THREADS}, {})); }},
        {"10,000 tests, named bare program",
         [] {
             return seconds(run_program_once({TAVU_BENCH_BARE_THREADS, "--named"}, {}));
         }},
        {"start-up, minimal std::cout program", [] { return start_up_of({TAVU_BENCH_MINIMAL_COUT}); }, true},
        {"start-up, hardware_e2e default run", [] { return start_up_of({TAVU_BENCH_HARDWARE_E2E}); }, true},
        {"10,000 trivial tests, pretty", [] { return trivial_suite_in("pretty"); }},
        {"10,000 trivial tests, terse", [] { return trivial_suite_in("terse"); }},
        {"10,000 trivial tests, json", [] { return trivial_suite_in("json"); }},
        {"10,000 trivial tests, junit", [] { return trivial_suite_in("junit"); }},
    };

    const std::vector<Target> targets = {
        {"runner per trivial test vs bare loop (serial)", "runner, trivial, 1 thread", "bare loop, 1 at a time", 1.05},
        {"runner per trivial test vs bare loop (2 threads)", "runner, trivial, 2 threads", "bare loop, 2 at a time",
         1.05},
        // The runner's own part of the floor: the same loops, their workers named and on a signal
        // stack as the runner's are.
        {"runner vs bare loop naming its threads (serial)", "runner, trivial, 1 thread", "named bare loop, 1 at a time",
         1.05},
        {"runner vs bare loop naming its threads (2 threads)", "runner, trivial, 2 threads",
         "named bare loop, 2 at a time", 1.05},
        {"printing vs trivial (1 thread)", "runner, printing, 1 thread", "runner, trivial, 1 thread", 1.1},
        {"printing vs trivial (2 threads)", "runner, printing, 2 threads", "runner, trivial, 2 threads", 1.1},
        {"sleeping, 2 threads vs serial", "runner, sleeping 10 ms, 2 threads", "runner, sleeping 10 ms, 1 thread",
         0.51},
        {"peak memory for 10,000 trivial tests (MiB)", "peak memory, trivial, 2 threads", "", 8.0},
        {"peak memory, 10,000 passing tests printing 100 KiB vs trivial", "peak memory, passing 100 KiB each",
         "peak memory, trivial, console", 2.0},
        {"peak MiB, failing test printing 256 MiB, pretty", "peak memory, failing 256 MiB, pretty", "", 1.25 * 256},
        {"peak MiB, failing test printing 256 MiB, terse", "peak memory, failing 256 MiB, terse", "", 1.25 * 256},
        {"peak MiB, failing test printing 256 MiB, json", "peak memory, failing 256 MiB, json", "", 1.25 * 256},
        {"peak MiB, failing test printing 256 MiB, junit", "peak memory, failing 256 MiB, junit", "", 1.25 * 256},
        {"5,000 filters vs 1 over 100,000 tests", "select 100,000 tests, 5,000 filters",
         "select 100,000 tests, 1 filter", 3.0},
        {"5,000 exact filters vs 1 over 100,000 tests", "select 100,000 tests, 5,000 exact",
         "select 100,000 tests, 1 filter", 3.0},
        {"whole program vs bare thread-per-test program", "10,000 trivial tests, pretty",
         "10,000 tests, bare thread-per-test program", 1.15},
        {"whole program vs bare program naming its threads", "10,000 trivial tests, pretty",
         "10,000 tests, named bare program", 1.15},
        {"hardware_e2e default run vs minimal std::cout", "start-up, hardware_e2e default run",
         "start-up, minimal std::cout program", 1.3},
        {"json vs pretty, 10,000 trivial tests", "10,000 trivial tests, json", "10,000 trivial tests, pretty", 1.15},
        {"junit vs pretty, 10,000 trivial tests", "10,000 trivial tests, junit", "10,000 trivial tests, pretty", 1.15},
    };

    std::map<std::string, Figure> figures;
    std::printf("%-40s %s\n", "scenario", "figure");
    for (int round = 0; round < ROUNDS; ++round) {
        for (const Scenario& scenario : scenarios) {
            if (scenario.name.find(only) == std::string::npos || (scenario.once && round > 0)) continue;
            const Figure figure = scenario.measure();
            auto [kept, first] = figures.emplace(scenario.name, figure);
            if (!first) {
                kept->second.value = std::min(kept->second.value, figure.value);
                if (kept->second.cpu && figure.cpu) kept->second.cpu = std::min(*kept->second.cpu, *figure.cpu);
            }
        }
    }
    for (const Scenario& scenario : scenarios) {
        const auto figure = figures.find(scenario.name);
        if (figure == figures.end()) continue;
        std::printf("%-40s %s\n", scenario.name.c_str(), figure_text(figure->second).c_str());
    }
    remove_capture_hooks();

    std::printf("\n%-50s %8s %8s        %s\n", "target", "value", "limit", "processor time ratio");
    int missed = 0;
    int evaluated = 0;
    for (const Target& target : targets) {
        if (!figures.contains(target.measured) || (!target.baseline.empty() && !figures.contains(target.baseline))) {
            continue;
        }
        const Figure& measured = figures.at(target.measured);
        double value = measured.value;
        std::optional<double> cpu_ratio;
        if (!target.baseline.empty()) {
            const Figure& baseline = figures.at(target.baseline);
            value /= baseline.value;
            if (measured.cpu && baseline.cpu) cpu_ratio = *measured.cpu / *baseline.cpu;
        }
        const bool met = value <= target.limit;
        ++evaluated;
        missed += met ? 0 : 1;
        std::printf("%-50s %8.3f %8.3f  %-6s", target.description.c_str(), value, target.limit, met ? "met" : "MISSED");
        if (cpu_ratio) std::printf(" %8.3f", *cpu_ratio);
        std::printf("\n");
    }
    std::printf("\n%d of %d targets missed\n", missed, evaluated);
    return 0;
}
