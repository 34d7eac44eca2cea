// For death tests of unrecoverable failures: runs a body the way the process entry does, where a
// panic on the main thread ends the process with status 101 after its report on standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "failure/panic.hpp"
#include "failure/panic_boundary.hpp"

namespace tavu::test {

template <class Body>
[[noreturn]] void run_as_main_thread(Body&& body) {
    try {
        body();
    } catch (const PanicException&) {
        std::fflush(nullptr);
        std::_Exit(101);
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

// `text` as a death-test pattern that matches exactly that text.
inline std::string literal_pattern(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace tavu::test
