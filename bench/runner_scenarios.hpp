// The scenarios that drive the runner's library inside this process (a fresh copy of the benchmark,
// fresh_process.hpp). The only part of the benchmark that includes the runner's headers beyond what
// the copies print and read.
#pragma once

#include <cstddef>

#include "figure.hpp"

namespace tavu::test::bench {

// The crash reports, the output dispatch and the capture hooks a test program's run installs, here for a
// whole scenario.
void install_runner_hooks();
void remove_runner_hooks();

// The stack size of the runner's test threads.
std::size_t runner_stack_size();

enum class TestBodies {
    Trivial,   // return at once
    Printing,  // print a line
    Sleeping,  // sleep 10 ms
};

// The run loop over `count` tests with `threads` threads, its events only counted.
Figure runner_loop(TestBodies bodies, std::size_t count, std::size_t threads);

enum class Matching { Substring, Exact };

// Selecting from a table of 100,000 tests with `filters` filters, each naming (part of) a different
// test spread over the table.
Figure selection(std::size_t filters, Matching matching);

enum class MemoryScenario {
    TrivialTwoThreads,  // 10,000 trivial tests on 2 threads, their events only counted
    TrivialConsole,     // the same in a console run, pretty
    PassingConsole,     // 10,000 passing tests printing 100 KiB each, pretty
    LargePretty,        // one failing test printing 256 MiB, in each format
    LargeTerse,
    LargeJson,
    LargeJunit,
};

// The growth of this process's peak resident size over the scenario: in a fresh process, so that
// nothing an earlier scenario left in the heap hides it.
Figure peak_memory(MemoryScenario scenario);

}  // namespace tavu::test::bench
