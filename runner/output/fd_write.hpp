// Unbuffered writes straight to a file descriptor, usable where stdio is not (reporters, signal handlers).
#pragma once

#include <string_view>

#include "records/io_error.hpp"

namespace tavu::test {

// Writes all of `bytes`, retrying after interruptions and partial writes; gives the first error.
IoStatus write_all_to_fd(int fd, std::string_view bytes);

namespace detail {

// The same without building an error, for signal handlers; errors end it silently.
void write_to_fd(int fd, std::string_view bytes) noexcept;

}  // namespace detail
}  // namespace tavu::test
