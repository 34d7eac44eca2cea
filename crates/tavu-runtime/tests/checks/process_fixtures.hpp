// Small helpers for tests that start real processes: a scratch directory, environment variables set
// for one test, and the bytes a child writes to one of our file descriptors.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace tavu::test::checks {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    if (::chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod " + path.string());
}

// A fresh directory under the system's temporary directory, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavu-suite-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
        path_ = std::filesystem::canonical(pattern);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // An sh script named `name` running `body`, with the given permissions.
    std::string script(const std::string& name, const std::string& body, mode_t mode = 0755) const {
        const std::filesystem::path file = path_ / name;
        write_file(file, "#!/bin/sh\n" + body + "\n", mode);
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// Sets (or unsets) one environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Points descriptor `fd` at `file` until destroyed.
class FdRedirect {
public:
    FdRedirect(int fd, const std::filesystem::path& file) : fd_(fd) {
        const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (target < 0) throw std::runtime_error("open " + file.string());
        std::fflush(nullptr);
        saved_ = ::dup(fd_);
        ::dup2(target, fd_);
        ::close(target);
    }
    ~FdRedirect() {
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
    ScratchDir dir;
    const std::filesystem::path file = dir.path() / "fd-output";
    {
        FdRedirect redirect(fd, file);
        action();
    }
    return read_file(file);
}

}  // namespace tavu::test::checks
