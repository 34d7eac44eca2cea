#include "tavu/process/output_stream.hpp"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "tavu/process/capture.hpp"
#include "tavu/process/output_dispatch.hpp"

namespace tavu::test {
namespace {

// The process's standard output through C stdio, the buffer that uncaptured test output shares
// (the real stream: `stdout` may name the capture dispatch).
class StandardOutput final : public OutputStream {
public:
    IoStatus write(std::string_view bytes) override {
        if (bytes.empty()) return {};
        if (std::fwrite(bytes.data(), 1, bytes.size(), real_stdout()) != bytes.size()) return failure();
        return {};
    }

    IoStatus flush() override {
        if (std::fflush(real_stdout()) != 0) return failure();
        return {};
    }

    IoStatus write_whole(std::string_view bytes) override {
        // Bytes already buffered go first; then the piece goes out in single write calls while
        // the stream's lock keeps other printers out.
        flockfile(real_stdout());
        IoStatus status = flush();
        std::size_t done = 0;
        while (status && done < bytes.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n == 0) {
                status = io_failure(IoError::write_zero());
            } else if (errno != EINTR) {
                status = io_failure(IoError::from_errno(errno));
            }
        }
        funlockfile(real_stdout());
        return status;
    }

    bool is_terminal() const override { return ::isatty(STDOUT_FILENO) == 1; }

private:
    static Err<IoError> failure() {
        const int code = errno;
        std::clearerr(real_stdout());
        return io_failure(code != 0 ? IoError::from_errno(code) : IoError::write_zero());
    }
};

}  // namespace

OutputStream& standard_output() {
    static StandardOutput out;
    return out;
}

IoStatus MemoryOutput::write(std::string_view bytes) {
    if (fail_after_ && bytes_.size() + bytes.size() > *fail_after_) {
        bytes_.append(bytes.substr(0, *fail_after_ - bytes_.size()));
        return io_failure(IoError::from_errno(EPIPE));
    }
    bytes_.append(bytes);
    return {};
}

}  // namespace tavu::test
