// Per-thread output capture: while a thread has a capture target, what it prints through std::cout,
// std::cerr, std::clog and C stdio (stdout, stderr) lands in that target instead of the terminal.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "records/captured_output.hpp"

namespace tavu::test {

// A byte buffer behind a lock, filled by a test's threads and moved once into its completion.
class CaptureBuffer {
public:
    // Dropped once the bytes were taken: no one would ever show them (a thread the test left
    // behind may go on printing for as long as the process runs).
    void append(std::string_view bytes);
    // The bytes so far, moved out (usable even if a writer panicked while holding the lock); the
    // buffer keeps nothing from then on.
    CapturedOutput take();
    // For a process that is ending: writes the bytes so far to `fd` once; what is appended later is
    // dropped. The lock is let go again: a thread printing may hold a stdio stream's lock while it
    // waits for this one, and the ending process still flushes that stream. Allocates and frees
    // nothing. Without `wait`, gives up (false) when another thread holds the lock, as a signal
    // handler must not block on it.
    bool write_for_good(int fd, bool wait) noexcept;
    // The same for a reader other than a descriptor: `piece` gets the held bytes in order (no line
    // feed added).
    bool take_for_good(void (*piece)(std::string_view bytes, void* argument) noexcept, void* argument,
                       bool wait) noexcept;

private:
    std::mutex mutex_;
    CapturedOutput bytes_;
    bool taken_ = false;  // by take() or write_for_good(): later appends are dropped
};

using CaptureTarget = std::shared_ptr<CaptureBuffer>;

}  // namespace tavu::test
