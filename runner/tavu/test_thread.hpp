// A TestThread's std::thread::id and, where the standard library has them, its stop source and stop
// token, and bodies that take the token (as std::jthread's do). Beside <tavu/test.hpp>, which
// declares TestThread without the standard library's thread headers.
#pragma once

#include "authoring/test_thread.hpp"
#include "authoring/test_thread_std.hpp"
