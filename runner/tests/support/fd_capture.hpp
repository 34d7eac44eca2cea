// What a piece of code writes to one of this process's own descriptors, for code that writes to
// them directly (a launched program's inherited streams).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "runner/tests/support/temp_directory.hpp"

namespace tavu::test {

// Points descriptor `fd` at `file` until destroyed.
class FdRedirect {
public:
    FdRedirect(int fd, const std::filesystem::path& file) : fd_(fd) {
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (target < 0) {
            ADD_FAILURE() << "cannot open " << file;
            return;
        }
        std::fflush(nullptr);
        saved_ = ::dup(fd_);
        ::dup2(target, fd_);
        ::close(target);
    }
    ~FdRedirect() {
        if (saved_ < 0) return;
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    FdRedirect(const FdRedirect&) = delete;
    FdRedirect& operator=(const FdRedirect&) = delete;

private:
    int fd_;
    int saved_ = -1;
};

// Runs `action` with descriptor `fd` pointing at a scratch file and gives what landed there.
inline std::string bytes_written_to_fd(int fd, const std::function<void()>& action) {
    TempDirectory dir;
    const std::string file = dir.path("fd-output");
    {
        FdRedirect redirect(fd, file);
        action();
    }
    return read_file(file);
}

}  // namespace tavu::test
