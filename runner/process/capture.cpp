/*
 * Each thread has its own capture target, and threads given the same one append to a single
 * buffer, whose mutex keeps their pieces whole.
 */
#include "tavu/process/capture.hpp"

#include <utility>

namespace tavu::test {
namespace {

thread_local CaptureTarget tls_capture_target;

}  // namespace

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    bytes_.append(bytes);
}

std::string CaptureBuffer::take() {
    std::lock_guard lock(mutex_);
    // Leaves the buffer empty, so a later take returns only bytes appended since.
    return std::exchange(bytes_, std::string());
}

CaptureTarget current_capture_target() { return tls_capture_target; }

void set_capture_target(CaptureTarget target) { tls_capture_target = std::move(target); }

CaptureTarget take_capture_target() { return std::exchange(tls_capture_target, nullptr); }

namespace detail {

CaptureBuffer* current_capture_buffer() noexcept { return tls_capture_target.get(); }

}  // namespace detail
}  // namespace tavu::test
