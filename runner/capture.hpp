// Per-thread output capture: while a thread has a capture target, what it prints through std::cout,
// std::cerr, std::clog and C stdio (stdout, stderr) lands in that target instead of the terminal.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tavu::test {

// A byte buffer behind a lock, filled by a test's threads and copied once into its completion.
class CaptureBuffer {
public:
    void append(std::string_view bytes);
    // The bytes so far, moved out (usable even if a writer panicked while holding the lock).
    std::string take();

private:
    std::mutex mutex_;
    std::string bytes_;
};

using CaptureTarget = std::shared_ptr<CaptureBuffer>;

// The calling thread's capture target (null when it prints to the terminal).
CaptureTarget current_capture_target();
void set_capture_target(CaptureTarget target);
// Removes and returns the calling thread's capture target.
CaptureTarget take_capture_target();

// Routes the process's printing facilities through the per-thread dispatch above. Idempotent;
// threads without a target print to the real standard output and error as before.
void install_output_dispatch();

// The process's own standard output and error streams. After install_output_dispatch() the `stdout`
// and `stderr` variables name the dispatching streams; output that must never be captured (the
// runner's reports) and flushing before the process ends go through these.
FILE* real_stdout();
FILE* real_stderr();

// The process-wide hooks of a run with capture on: threads created by a thread with a capture
// target inherit it, and a panic that cannot unwind first flushes the thread's captured output to
// standard output. Installed for the run, removed after it.
void install_capture_hooks();
void remove_capture_hooks();

// The name the runner gave the calling thread (full test name; the kernel keeps only 15 bytes).
// Empty when it has none.
const std::string& current_thread_name();
void set_current_thread_name(std::string name);

}  // namespace tavu::test
