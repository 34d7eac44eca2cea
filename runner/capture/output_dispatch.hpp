// Routes C stdio and the standard iostreams through the per-thread capture target: a thread with a
// target appends to it, any other thread prints to the process's real streams as before.
#pragma once

#include <cstdio>
#include <string_view>

namespace tavu::test {

// Installs the dispatch. Idempotent; threads without a target print to the real standard output
// and error as before.
void install_output_dispatch();

namespace detail {

// Takes the locks of every standard output and error stream and never releases them.
void lock_standard_streams_for_good() noexcept;

}  // namespace detail
}  // namespace tavu::test
