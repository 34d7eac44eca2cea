// What the printing path, the panic reporter and the abort path need from output capture.
#pragma once

#include "runner/capture.hpp"

namespace tavu::test::detail {

// The calling thread's capture buffer without touching its reference count (null when none).
CaptureBuffer* current_capture_buffer() noexcept;

bool capture_hooks_installed() noexcept;

// For a process about to abort with capture on: locks standard output and error for good, removes
// the thread's capture target and writes its bytes to standard output. Does nothing with capture off.
void flush_capture_before_abort() noexcept;

// Makes std::terminate write what a panic that cannot unwind needs (captured output, abort text).
void ensure_terminate_handler();

// Takes the locks of every standard output and error stream and never releases them.
void lock_standard_streams_for_good() noexcept;

}  // namespace tavu::test::detail
