// How many tests run at once when the command line does not say.
#pragma once

#include <cstddef>

namespace tavu::test {

// The number of test threads when --test-threads is absent (never called in list mode).
std::size_t default_thread_count();

}  // namespace tavu::test
