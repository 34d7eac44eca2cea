// The scenarios that drive the runner's library inside this process (or a fresh copy of it, for peak
// memory). The only part of the benchmark that includes the runner's headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "figure.hpp"

namespace tavu::test::bench {

// The output dispatch and the capture hooks a run with capture installs, here for the whole benchmark.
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

// Memory scenarios run in a fresh copy of this program, started with this flag and the scenario's
// name, so that nothing earlier scenarios left in the heap hides their growth.
constexpr std::string_view MEMORY_SCENARIO_FLAG = "--memory-scenario";

// The growth of the peak resident size over the memory scenario `name`, in its fresh process:
// "trivial-2-threads", "trivial-console", "passing-100k-console" (10,000 tests each), "large-pretty",
// "large-terse", "large-json" or "large-junit" (one test printing 256 MiB).
Figure peak_memory(const std::string& name);

// In the fresh process: runs the scenario and prints its figure; gives the exit status.
int run_memory_scenario(const std::string& name);

}  // namespace tavu::test::bench
