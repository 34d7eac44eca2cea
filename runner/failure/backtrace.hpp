// The calling thread's stack as text for panic reports: demangled function names and, where debug
// information exists, file:line:column. Inlined calls get frames of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavu::test::detail {

struct BacktraceFrame {
    std::uintptr_t address = 0;
    std::string function;  // empty when unknown
    std::string file;      // empty when unknown
    int line = 0;
    int column = 0;
};

// The frames of the calling thread, innermost first, starting with the caller of this function.
std::vector<BacktraceFrame> capture_backtrace();

enum class BacktraceStyle { Short, Full };

// Short keeps the frames between the panic machinery and the frame that entered the test body
// (all frames below the machinery when no test body was entered); Full keeps every frame.
std::vector<BacktraceFrame> select_frames(std::vector<BacktraceFrame> frames, BacktraceStyle style);

// One numbered entry per frame, each followed by its location when known.
std::string render_frames(const std::vector<BacktraceFrame>& frames);

}  // namespace tavu::test::detail
