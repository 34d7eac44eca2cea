// Unbuffered writes straight to a file descriptor, usable where stdio is not (reporters, signal handlers).
#pragma once

#include <string_view>

namespace tavu::test::detail {

// Writes all of `bytes`, retrying after interruptions and partial writes; errors end it silently.
void write_to_fd(int fd, std::string_view bytes) noexcept;

}  // namespace tavu::test::detail
