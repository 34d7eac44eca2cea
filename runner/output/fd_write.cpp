#include "output/fd_write.hpp"

#include <unistd.h>
#include <cerrno>

namespace tavu::test {
namespace {

// A write that takes no bytes has no error number of its own.
constexpr int WROTE_NOTHING = -1;

// 0 once all of `bytes` went out; otherwise the error number, or WROTE_NOTHING. Signal-safe.
int write_fully(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n == 0) {
            return WROTE_NOTHING;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

}  // namespace

IoStatus write_all_to_fd(int fd, std::string_view bytes) {
    const int code = write_fully(fd, bytes);
    if (code == 0) return {};
    return io_failure(code == WROTE_NOTHING ? IoError::write_zero() : IoError::from_errno(code));
}

namespace detail {

void write_to_fd(int fd, std::string_view bytes) noexcept { (void)write_fully(fd, bytes); }

}  // namespace detail
}  // namespace tavu::test
