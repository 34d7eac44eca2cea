/*
 * Sends bytes in a loop that drops what each write took: 4 of 10 written leaves 6.
 */
#include "tavu/process/fd_write.hpp"

#include <cerrno>
#include <unistd.h>

namespace tavu::test::detail {

void write_to_fd(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Zero also ends it, since retrying could spin.
            return;
        }
    }
}

}  // namespace tavu::test::detail
