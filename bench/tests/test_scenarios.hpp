// The scenarios the fresh copies of the benchmark's test program run (main.cpp): figures known in
// advance, and copies that misbehave.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "capture/thread_hooks.hpp"
#include "fresh_process.hpp"

namespace tavu::test::bench {

// Pairs scenario names with captureless functions that return a figure known beforehand or end the
// process without one. EXACT holds 0.1 + 0.2, which is 0.30000000000000004 as a double and not
// 0.3, so rounding on the way would show.
inline constexpr Figure EXACT{0.1 + 0.2, Unit::MicrosPerTest, 1.0 / 3};

inline constexpr NamedScenario TEST_SCENARIOS[] = {
    {"exact", [] { return EXACT; }},
    {"printing",
     [] {
         // The stream, stdio and the raw write each go their own way to standard output, so both
         // flushes are needed to keep the three texts in this order.
         std::cout << "2.5 MiB\n" << std::flush;
         std::printf("a line of a report\n");
         std::fflush(stdout);
         (void)!write(STDOUT_FILENO, "1 s\n", 4);
         return Figure{2.5, Unit::MiB};
     }},
    {"hooks",
     [] {
         return Figure{detail::capture_hooks_installed() ? 1.0 : 0.0, Unit::KiB};
     }},
    {"no hooks",
     [] {
         return Figure{detail::capture_hooks_installed() ? 1.0 : 0.0, Unit::KiB};
     },
     Hooks::None},
    {"failing",
     []() -> Figure {
         std::cerr << "the scenario broke\n";
         std::exit(3);
     }},
    {"aborting", []() -> Figure { std::abort(); }},
    {"one second",
     [] {
         return Figure{1, Unit::Seconds};
     }},
    {"two seconds",
     [] {
         return Figure{2, Unit::Seconds};
     }},
    {"four seconds",
     [] {
         return Figure{4, Unit::Seconds};
     }},
};

}  // namespace tavu::test::bench
