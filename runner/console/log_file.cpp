/*
 * Opens and writes the optional log file through a raw file descriptor. A LogFile is the sole
 * owner of its descriptor: a move takes it over and leaves -1 behind, which close_descriptor()
 * skips, so each descriptor is closed once.
 */
#include "console/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "output/fd_write.hpp"

namespace tavu::test {

Result<LogFile, IoError> LogFile::create(const std::string& path) {
    // The system call would stop at an embedded NUL and open a different file.
    if (path.find('\0') != std::string::npos) {
        return Err{IoError::with_message(IoErrorKind::InvalidInput, "path contains a NUL byte")};
    }
    int descriptor = -1;
    // A signal can interrupt the call before the file is open; only that error is retried.
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return Err{IoError::from_errno(errno)};
    }
    return LogFile(descriptor);
}

IoStatus open_log_file(const std::optional<std::string>& path, std::optional<LogFile>& log) {
    // Having no path counts as success and leaves `log` untouched.
    if (!path) return {};
    auto created = LogFile::create(*path);
    if (!created) return io_failure(std::move(created).error());
    log.emplace(std::move(created).value());
    return {};
}

LogFile::LogFile(LogFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    // Without this check, assigning an object to itself would close its file and leave it holding
    // -1.
    if (this != &other) {
        close_descriptor();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

LogFile::~LogFile() { close_descriptor(); }

void LogFile::close_descriptor() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

IoStatus LogFile::write(std::string_view bytes) { return write_all_to_fd(descriptor_, bytes); }

}  // namespace tavu::test
