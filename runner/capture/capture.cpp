/*
 * Collects bytes under a mutex until one caller takes them, after which taken_ makes append drop
 * its input. take moves the bytes out, while take_for_good shows them in place, and write_for_good
 * is built on the latter.
 */
#include "capture/capture.hpp"

#include <utility>

#include "output/fd_write.hpp"

namespace tavu::test {

void CaptureBuffer::append(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (!taken_) bytes_.append(bytes);
}

CapturedOutput CaptureBuffer::take() {
    std::lock_guard lock(mutex_);
    taken_ = true;
    return std::exchange(bytes_, CapturedOutput());
}

bool CaptureBuffer::take_for_good(void (*piece)(std::string_view bytes, void* argument) noexcept, void* argument,
                                  bool wait) noexcept {
    if (wait) {
        mutex_.lock();
    } else if (!mutex_.try_lock()) {
        return false;
    }
    // Both branches arrive here holding the mutex, so the guard only takes over releasing it.
    std::lock_guard lock(mutex_, std::adopt_lock);
    if (taken_) return true;  // taken or written already: nothing is left to show
    taken_ = true;
    for (const std::shared_ptr<std::string>& held : bytes_.pieces()) piece(*held, argument);
    return true;
}

bool CaptureBuffer::write_for_good(int fd, bool wait) noexcept {
    struct Written {
        int fd;
        // Starts as a line feed so that none is added when nothing was written.
        char last = '\n';
    } written{fd};
    const bool taken = take_for_good(
        [](std::string_view bytes, void* argument) noexcept {
            auto& to = *static_cast<Written*>(argument);
            detail::write_to_fd(to.fd, bytes);
            to.last = bytes.back();
        },
        &written, wait);
    if (written.last != '\n') detail::write_to_fd(fd, "\n");
    return taken;
}

}  // namespace tavu::test
