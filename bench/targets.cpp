#include "targets.hpp"

#include <cstddef>
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "bare_loop.hpp"
#include "build_cost.hpp"
#include "runner_scenarios.hpp"

namespace tavu::test::bench {
namespace {

// The round counts come from eight runs of the whole benchmark on this machine (15 processors, load 2
// to 5) with each target's rounds spread over the run: per target, how far single rounds stray, the
// intervals that gave, and how far the runs' medians moved apart.
//
// A loop side is a fresh process of 2,000 tests, 0.05 to 0.1 s: long against what a run costs beside
// its tests, short enough for many rounds. A round's ratio strays by 7 to 10% (a robust standard
// deviation); with 75 rounds the intervals were 0.04 to 0.06 wide and the medians of four runs moved
// by a standard deviation of 0.004 to 0.029. 125 rounds (the 52nd to the 74th ratio) narrow the
// intervals to about 0.02 either side, so a ratio 2% from its limit is decided, in some 80 s for the
// six targets (the serial and the 2-thread loops measure four sides a round each).
constexpr std::size_t LOOP_TEST_COUNT = 2'000;
constexpr int LOOP_ROUNDS = 125;
// The whole program against its baselines: six programs of 0.2 to 0.26 s a round, the pretty run shared
// by five targets. A round's ratio strays by 4 to 11%; 15 rounds gave intervals 0.04 to 0.07 either
// side (four runs' medians within 0.006 to 0.03 of each other, as a standard deviation), and 31 rounds
// still up to 0.065, which left the supervised run (1.04 to 1.07 against 1.10) unsure in one run of
// three. 51 rounds (the 19th to the 33rd) narrow them to about 0.03 for some 80 s, so a ratio 4% from
// its limit is decided in a noisy run too.
constexpr int WHOLE_PROGRAM_ROUNDS = 51;
// The supervised run, though, strays the most (quartiles 1.01 to 1.12, a robust standard deviation
// of 0.08) and its run medians by about 0.015 (1.037 to 1.078 over ten runs against 1.10): with 51
// rounds two runs of three in a row were unsure. 91 (the 36th to the 56th) narrow its spread to about
// 0.022 and its median's drift by a quarter, for some 20 s more (its pretty side, shared, is measured
// in as many rounds).
constexpr int SUPERVISED_ROUNDS = 91;
// Selection, the start-up and the resumed run: 15 rounds (the 4th to the 12th ratio, also their
// quartiles) gave intervals 0.015 to 0.055 either side that held the four runs' medians, with the
// limits a fifth or more away.
constexpr int TIMED_ROUNDS = 15;
// The sleeping tests' ratio moves by a thousandth from round to round (0.500 to 0.502 against the limit
// 0.51), but about one round in fifty strays past the limit (0.561 of 56 rounds): with seven rounds the
// interval is all of them and such a round left a run unsure. Nine (the 2nd to the 8th) leave one out
// at either end, for 6 s more at 3 s a round.
constexpr int SLEEPING_ROUNDS = 9;
// Peak memory counts pages: over eight runs of three rounds a figure moved by at most 0.07 MiB for the
// 10,000 tests (4 MiB) and 0.12 MiB for 256 MiB of output, against limits 4 to 63 MiB away. Three
// rounds of the 10,000 tests cost a second a round; the 256 MiB of output take 1 to 13 s a round
// (JUnit the longest), and one round decides them with the limit five hundred such moves away.
constexpr int MEMORY_ROUNDS = 3;
constexpr int LARGE_OUTPUT_ROUNDS = 1;

constexpr std::size_t SLEEPING_TEST_COUNT = 200;  // 2 s a serial run
constexpr std::size_t MANY_FILTERS = 5'000;
// A start-up run takes a millisecond or two; this many runs a figure, 300 a side over the rounds.
constexpr int START_UP_RUNS = 20;
constexpr const char* UNSTABLE_GATE = "TAVU_TEST_UNSTABLE=1";
// A compile's processor time: the header's cost strays by 2 to 3 ms from round to round, and 15 rounds
// of 0.05 to 0.1 s a side gave intervals 2 to 2.6 ms either side of medians 50 to 57 ms, the limit
// 150. 5,000 checks take 5 and 19 s a round (-O0 -g, -O2), a quarter of the run: three rounds (the
// least to the greatest) put the four runs' ratios within 0.2 to 0.4 of each other, 2.5 and more
// from their limits.
constexpr int COMPILE_ROUNDS = 15;
constexpr int CHECKS_ROUNDS = 3;
// A size is the same every time.
constexpr int SIZE_ROUNDS = 1;
// A clean build of the library takes minutes: three show whether it moves at all.
constexpr int LIBRARY_ROUNDS = 3;
// What a test file may pay for the header and one test, in milliseconds of processor time.
constexpr double HEADER_LIMIT_MS = 150;
// 5,000 checks against the same comparisons as plain ifs, as they were before the header was made
// thin (the medians of three rounds with that header on this machine: 14.6 at -O0 -g, 12.8 at -O2),
// so that the assertions' own cost does not grow.
constexpr double CHECKS_LIMIT_DEBUG = 14;
constexpr double CHECKS_LIMIT_RELEASE = 12;
// Against GoogleTest's EXPECT_EQ, as the runner was then: 0.8 at -O0, 0.5 to 0.7 at -O2.
constexpr double GOOGLETEST_LIMIT_DEBUG = 0.8;
constexpr double GOOGLETEST_LIMIT_RELEASE = 0.7;
// What the slowest of the peers took to build its library from clean on this machine.
constexpr double LIBRARY_LIMIT_SECONDS = 151;

constexpr NamedScenario SCENARIOS[] = {
    {"runner, trivial, 1 thread", [] { return runner_loop(TestBodies::Trivial, LOOP_TEST_COUNT, 1); }},
    {"runner, trivial, 2 threads", [] { return runner_loop(TestBodies::Trivial, LOOP_TEST_COUNT, 2); }},
    {"runner, printing, 1 thread", [] { return runner_loop(TestBodies::Printing, LOOP_TEST_COUNT, 1); }},
    {"runner, printing, 2 threads", [] { return runner_loop(TestBodies::Printing, LOOP_TEST_COUNT, 2); }},
    {"bare loop, 1 at a time", [] { return bare_loop(LOOP_TEST_COUNT, 1, BareWorker::Plain, runner_stack_size()); },
     Hooks::None},
    {"bare loop, 2 at a time", [] { return bare_loop(LOOP_TEST_COUNT, 2, BareWorker::Plain, runner_stack_size()); },
     Hooks::None},
    {"named bare loop, 1 at a time",
     [] { return bare_loop(LOOP_TEST_COUNT, 1, BareWorker::Named, runner_stack_size()); }, Hooks::None},
    {"named bare loop, 2 at a time",
     [] { return bare_loop(LOOP_TEST_COUNT, 2, BareWorker::Named, runner_stack_size()); }, Hooks::None},
    {"runner, sleeping 10 ms, 1 thread", [] { return runner_loop(TestBodies::Sleeping, SLEEPING_TEST_COUNT, 1); }},
    {"runner, sleeping 10 ms, 2 threads", [] { return runner_loop(TestBodies::Sleeping, SLEEPING_TEST_COUNT, 2); }},
    {"select 100,000 tests, 1 filter", [] { return selection(1, Matching::Substring); }},
    {"select 100,000 tests, 5,000 filters", [] { return selection(MANY_FILTERS, Matching::Substring); }},
    {"select 100,000 tests, 5,000 exact", [] { return selection(MANY_FILTERS, Matching::Exact); }},
    {"peak memory, trivial, 2 threads", [] { return peak_memory(MemoryScenario::TrivialTwoThreads); }},
    {"peak memory, trivial, console", [] { return peak_memory(MemoryScenario::TrivialConsole); }},
    {"peak memory, passing 100 KiB each", [] { return peak_memory(MemoryScenario::PassingConsole); }},
    {"peak memory, failing 256 MiB, pretty", [] { return peak_memory(MemoryScenario::LargePretty); }},
    {"peak memory, failing 256 MiB, terse", [] { return peak_memory(MemoryScenario::LargeTerse); }},
    {"peak memory, failing 256 MiB, json", [] { return peak_memory(MemoryScenario::LargeJson); }},
    {"peak memory, failing 256 MiB, junit", [] { return peak_memory(MemoryScenario::LargeJunit); }},
};

// The side that measures the scenario of this name in a fresh process each round.
Side fresh(std::string_view name) {
    for (const NamedScenario& scenario : SCENARIOS) {
        if (scenario.name == name) return Side{std::string(name), FreshProcess{}};
    }
    std::cerr << "no scenario is named \"" << name << "\"\n";
    std::exit(1);
}

// The trivial suite of 10,000 tests run by the whole program in one report format.
Side trivial_suite_in(std::string format) {
    Command command{{TAVU_BENCH_TRIVIAL_SUITE, "--test-threads", "2", "--format", format}};
    if (format == "json" || format == "junit") {
        command.argv.insert(command.argv.end(), {"-Z", "unstable-options"});
        command.env.push_back(UNSTABLE_GATE);
    }
    return Side{"10,000 trivial tests, " + format, std::move(command)};
}

// What a supervised run may spend on a worker that dies in the middle, beyond starting the program
// once more: the supervisor's handling of the end and its next worker's plan.
constexpr double RESUME_ALLOWANCE_MS = 50;

// The trivial suite of 10,000 tests in a supervised run, pretty; `extra_env` on top.
Command supervised_trivial_suite(std::vector<std::string> extra_env = {}) {
    extra_env.push_back("TAVU_TEST_SUPERVISE=1");
    return Command{{TAVU_BENCH_TRIVIAL_SUITE, "--test-threads", "2"}, std::move(extra_env)};
}

// A supervised run without a crash, plus the program's start-up (its 10,000 tests registered and
// none selected), plus the allowance: what a run whose worker dies once may take at most.
Side resume_budget() {
    return Side{
        "supervised 10,000 tests + start-up + 50 ms", Driver{[] {
            const Figure clean = measure_command(supervised_trivial_suite());
            const Figure start_up = measure_command(Command{{TAVU_BENCH_TRIVIAL_SUITE, "--exact", "no_such_test"}});
            return Figure{clean.value + start_up.value + RESUME_ALLOWANCE_MS, Unit::MillisPerRun};
        }}};
}

Target ratio(std::string name, Side measured, Side baseline, double limit, int rounds) {
    return Target{std::move(name), std::move(measured), std::move(baseline), limit, rounds};
}

Target bound(std::string name, Side measured, double limit, int rounds) {
    return Target{std::move(name), std::move(measured), std::nullopt, limit, rounds};
}

// What a test file pays for the header and one test, beyond the same file without the runner.
Target header_cost(std::string name, Build build, std::string suffix) {
    return Target{std::move(name),
                  compile_side("compile: <tavu/test.hpp> and one test, " + suffix, Source::OneTest, build),
                  compile_side("compile: no header, " + suffix, Source::NoHeader, build),
                  HEADER_LIMIT_MS,
                  COMPILE_ROUNDS,
                  Judged::Processor,
                  Compared::Difference};
}

Target compile_ratio(std::string name, Side measured, Side baseline, double limit, bool on_request) {
    return Target{std::move(name), std::move(measured), std::move(baseline), limit,
                  CHECKS_ROUNDS,   Judged::Processor,   Compared::Ratio,     on_request};
}

}  // namespace

std::span<const NamedScenario> scenarios() { return SCENARIOS; }

std::vector<Target> all_targets() {
    const Side runner_1 = fresh("runner, trivial, 1 thread");
    const Side runner_2 = fresh("runner, trivial, 2 threads");
    const Side one_filter = fresh("select 100,000 tests, 1 filter");
    const Side pretty = trivial_suite_in("pretty");
    const Side trivial_console = fresh("peak memory, trivial, console");
    const double large_bound = 1.25 * 256;  // a quarter more than the 256 MiB printed

    return {
        ratio("runner per trivial test vs bare loop (serial)", runner_1, fresh("bare loop, 1 at a time"), 1.05,
              LOOP_ROUNDS),
        ratio("runner per trivial test vs bare loop (2 threads)", runner_2, fresh("bare loop, 2 at a time"), 1.05,
              LOOP_ROUNDS),
        // The runner's own part of the floor: the same loops, their workers named and on a signal stack
        // as the runner's are.
        ratio("runner vs bare loop naming its threads (serial)", runner_1, fresh("named bare loop, 1 at a time"), 1.05,
              LOOP_ROUNDS),
        ratio("runner vs bare loop naming its threads (2 threads)", runner_2, fresh("named bare loop, 2 at a time"),
              1.05, LOOP_ROUNDS),
        ratio("printing vs trivial (1 thread)", fresh("runner, printing, 1 thread"), runner_1, 1.1, LOOP_ROUNDS),
        ratio("printing vs trivial (2 threads)", fresh("runner, printing, 2 threads"), runner_2, 1.1, LOOP_ROUNDS),
        ratio("sleeping, 2 threads vs serial", fresh("runner, sleeping 10 ms, 2 threads"),
              fresh("runner, sleeping 10 ms, 1 thread"), 0.51, SLEEPING_ROUNDS),
        bound("peak memory for 10,000 trivial tests (MiB)", fresh("peak memory, trivial, 2 threads"), 8.0,
              MEMORY_ROUNDS),
        ratio("peak memory, 10,000 passing tests printing 100 KiB vs trivial",
              fresh("peak memory, passing 100 KiB each"), trivial_console, 2.0, MEMORY_ROUNDS),
        bound("peak MiB, failing test printing 256 MiB, pretty", fresh("peak memory, failing 256 MiB, pretty"),
              large_bound, LARGE_OUTPUT_ROUNDS),
        bound("peak MiB, failing test printing 256 MiB, terse", fresh("peak memory, failing 256 MiB, terse"),
              large_bound, LARGE_OUTPUT_ROUNDS),
        bound("peak MiB, failing test printing 256 MiB, json", fresh("peak memory, failing 256 MiB, json"), large_bound,
              LARGE_OUTPUT_ROUNDS),
        bound("peak MiB, failing test printing 256 MiB, junit", fresh("peak memory, failing 256 MiB, junit"),
              large_bound, LARGE_OUTPUT_ROUNDS),
        ratio("5,000 filters vs 1 over 100,000 tests", fresh("select 100,000 tests, 5,000 filters"), one_filter, 3.0,
              TIMED_ROUNDS),
        ratio("5,000 exact filters vs 1 over 100,000 tests", fresh("select 100,000 tests, 5,000 exact"), one_filter,
              3.0, TIMED_ROUNDS),
        // Whole programs, started the way a CI job starts them.
        ratio("whole program vs bare thread-per-test program", pretty,
              Side{"10,000 tests, bare thread-per-test program", Command{{TAVU_BENCH_BARE_THREADS}}}, 1.15,
              WHOLE_PROGRAM_ROUNDS),
        ratio("whole program vs bare program naming its threads", pretty,
              Side{"10,000 tests, named bare program", Command{{TAVU_BENCH_BARE_THREADS, "--named"}}}, 1.15,
              WHOLE_PROGRAM_ROUNDS),
        ratio("hardware_e2e default run vs minimal std::cout",
              Side{"start-up, hardware_e2e default run", Command{{TAVU_BENCH_HARDWARE_E2E}, {}, START_UP_RUNS}},
              Side{"start-up, minimal std::cout program", Command{{TAVU_BENCH_MINIMAL_COUT}, {}, START_UP_RUNS}}, 1.3,
              TIMED_ROUNDS),
        ratio("json vs pretty, 10,000 trivial tests", trivial_suite_in("json"), pretty, 1.15, WHOLE_PROGRAM_ROUNDS),
        // Supervised runs: a worker process runs the tests and tells the first one every event.
        ratio("supervised vs unsupervised, 10,000 trivial tests",
              Side{"10,000 trivial tests, pretty, supervised", supervised_trivial_suite()}, pretty, 1.10,
              SUPERVISED_ROUNDS),
        ratio("supervised run resuming after a crash vs its budget",
              Side{"supervised 10,000 tests, test 5,000 aborts",
                   [] {
                       Command command = supervised_trivial_suite({"TAVU_BENCH_ABORT_AT=5000"});
                       command.exit_status = 101;
                       return command;
                   }()},
              resume_budget(), 1.0, TIMED_ROUNDS),
        ratio("junit vs pretty, 10,000 trivial tests", trivial_suite_in("junit"), pretty, 1.15, WHOLE_PROGRAM_ROUNDS),
        // What tests cost before they run.
        header_cost("<tavu/test.hpp> per test file, -O0 -g (ms beyond no header)", Build::Debug, "-O0 -g"),
        header_cost("<tavu/test.hpp> per test file, -O2 (ms beyond no header)", Build::Release, "-O2"),
        compile_ratio("5,000 TAVU_CHECK_EQ vs the same plain ifs, -O0 -g",
                      compile_side("compile: 5,000 TAVU_CHECK_EQ, -O0 -g", Source::Checks, Build::Debug),
                      compile_side("compile: 5,000 plain ifs, -O0 -g", Source::PlainChecks, Build::Debug),
                      CHECKS_LIMIT_DEBUG, false),
        compile_ratio("5,000 TAVU_CHECK_EQ vs the same plain ifs, -O2",
                      compile_side("compile: 5,000 TAVU_CHECK_EQ, -O2", Source::Checks, Build::Release),
                      compile_side("compile: 5,000 plain ifs, -O2", Source::PlainChecks, Build::Release),
                      CHECKS_LIMIT_RELEASE, false),
        compile_ratio("5,000 TAVU_CHECK_EQ vs GoogleTest's EXPECT_EQ, -O0 -g",
                      compile_side("5,000 TAVU_CHECK_EQ against googletest, -O0 -g", Source::Checks, Build::Debug),
                      compile_side("googletest: 5,000 EXPECT_EQ, -O0 -g", Source::GoogleTestChecks, Build::Debug),
                      GOOGLETEST_LIMIT_DEBUG, true),
        compile_ratio("5,000 TAVU_CHECK_EQ vs GoogleTest's EXPECT_EQ, -O2",
                      compile_side("5,000 TAVU_CHECK_EQ against googletest, -O2", Source::Checks, Build::Release),
                      compile_side("googletest: 5,000 EXPECT_EQ, -O2", Source::GoogleTestChecks, Build::Release),
                      GOOGLETEST_LIMIT_RELEASE, true),
        ratio("stripped program of 50 tests vs GoogleTest's",
              stripped_size_side("size: 50 tests, stripped", TAVU_BENCH_FIFTY_TESTS),
              stripped_size_side("size: 50 GoogleTest tests, stripped", TAVU_BENCH_FIFTY_GOOGLETESTS), 1.0,
              SIZE_ROUNDS),
        Target{"runner library from clean (library build, processor s)", library_build_side(), std::nullopt,
               LIBRARY_LIMIT_SECONDS, LIBRARY_ROUNDS, Judged::Processor, Compared::Ratio, true},
    };
}

}  // namespace tavu::test::bench
