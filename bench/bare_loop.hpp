// The floor under the run loop: a fresh thread per trivial test, its completion handed to the main
// thread, which joins it and starts the next.
#pragma once

#include <cstddef>

#include "figure.hpp"

namespace tavu::test::bench {

enum class BareWorker {
    Plain,
    Named,  // first makes the two system calls every test thread of the runner makes
};

// `count` tests, `at_once` at a time, on threads of `stack_size` bytes.
Figure bare_loop(std::size_t count, std::size_t at_once, BareWorker worker, std::size_t stack_size);

}  // namespace tavu::test::bench
