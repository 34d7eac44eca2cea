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

bool CaptureBuffer::write_for_good(int fd, bool wait) noexcept {
    if (wait) {
        mutex_.lock();
    } else if (!mutex_.try_lock()) {
        return false;
    }
    std::lock_guard lock(mutex_, std::adopt_lock);
    if (taken_) return true;  // taken or written already: nothing is left to show
    taken_ = true;
    for (const std::shared_ptr<std::string>& piece : bytes_.pieces()) detail::write_to_fd(fd, *piece);
    if (!bytes_.empty() && bytes_.pieces().back()->back() != '\n') detail::write_to_fd(fd, "\n");
    return true;
}

}  // namespace tavu::test
