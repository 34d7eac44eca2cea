/*
 * Buffers a report in memory, writes it to a temporary file and moves that over the target on
 * commit. Writes arrive through the ConsoleSink base, which calls put, put_whole and push only
 * until the first failure and keeps that error for commit to return. Until commit succeeds,
 * committed_ stays false and the destructor deletes the temporary file. touch_file stands apart
 * and shares only the error wording.
 */
#include "output/file_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "output/fd_write.hpp"

namespace tavu::test {
namespace {

// Large enough that a report costs few system calls, small enough not to matter beside the run.
constexpr std::size_t BUFFER_LIMIT = 64 * 1024;

std::string error_description(const IoError& error) {
    return error.form() == IoError::Form::Os ? os_error_text(error.os_code()) : io_error_text(error);
}

IoError naming(const std::string& path, const IoError& error) {
    return IoError::custom_text(error.kind(), "cannot write " + path + ": " + error_description(error));
}

}  // namespace

Result<std::unique_ptr<FileSink>, IoError> FileSink::create(std::string path) {
    // The process id keeps two runs that name the same file apart; O_EXCL keeps two reports of one
    // run that name the same file from writing into each other.
    std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    int descriptor = -1;
    do {
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return Err{naming(path, IoError::from_errno(errno))};
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<FileSink>(new FileSink(std::move(path), std::move(temporary), descriptor));
}

FileSink::~FileSink() {
    close_descriptor();
    if (!committed_) ::unlink(temporary_.c_str());
}

void FileSink::close_descriptor() {
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

IoError FileSink::failure(const IoError& error) const { return naming(path_, error); }

IoStatus FileSink::put(std::string_view bytes) {
    buffer_.append(bytes);
    return buffer_.size() >= BUFFER_LIMIT ? push() : IoStatus{};
}

IoStatus FileSink::put_whole(std::string_view bytes) {
    buffer_.append(bytes);
    return push();
}

IoStatus FileSink::push() {
    // The buffer is emptied even after a failure, since part of it may already be in the file.
    IoStatus written = write_all_to_fd(descriptor_, buffer_);
    buffer_.clear();
    if (!written) return io_failure(failure(written.error()));
    return {};
}

IoStatus FileSink::commit() {
    if (IoStatus flushed = flush(); !flushed) return flushed;
    // Giving up the descriptor before closing it keeps the destructor from closing the same number
    // again, even if the close fails.
    const int descriptor = std::exchange(descriptor_, -1);
    // A close can report a late write error, so the rename happens only after it succeeds.
    if (::close(descriptor) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        return io_failure(failure(IoError::from_errno(errno)));
    }
    committed_ = true;
    return {};
}

IoStatus touch_file(const std::string& path) {
    int descriptor = -1;
    do {
        // Without O_TRUNC, an existing file keeps its contents.
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return io_failure(naming(path, IoError::from_errno(errno)));
    const bool touched = ::futimens(descriptor, nullptr) == 0;
    // Saved at once because the close below may overwrite errno.
    const int code = errno;
    ::close(descriptor);
    if (!touched) return io_failure(naming(path, IoError::from_errno(code)));
    return {};
}

}  // namespace tavu::test
