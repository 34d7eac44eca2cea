#include "crates/tavu-runtime/tests/support/runner_launch.hpp"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace tavu::test {
namespace {

// Spawn attributes that give the child a clean signal state: the caller ignores the broken-pipe
// signal (so writes to a closed pipe fail instead of killing it), and a worker thread may have
// signals blocked; neither should leak into a program that was never written for it.
class CleanSignalAttributes {
public:
    CleanSignalAttributes() : init_error_(posix_spawnattr_init(&attributes_)) {}
    ~CleanSignalAttributes() {
        if (init_error_ == 0) posix_spawnattr_destroy(&attributes_);
    }
    CleanSignalAttributes(const CleanSignalAttributes&) = delete;
    CleanSignalAttributes& operator=(const CleanSignalAttributes&) = delete;

    // 0, or the error number of the first step that failed.
    int prepare() {
        if (init_error_ != 0) return init_error_;
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        if (const int error = posix_spawnattr_setsigdefault(&attributes_, &defaults)) return error;
        if (const int error = posix_spawnattr_setsigmask(&attributes_, &unblocked)) return error;
        return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    int init_error_;
};

}  // namespace

Result<int, IoError> launch_and_wait(const char* path) {
    CleanSignalAttributes attributes;
    if (const int error = attributes.prepare()) return Err{IoError::from_errno(error)};

    std::string program = path;
    char* const argv[] = {program.data(), nullptr};
    pid_t child = 0;
    if (const int error = posix_spawn(&child, path, nullptr, attributes.get(), argv, environ)) {
        return Err{IoError::from_errno(error)};
    }

    int wait_status = 0;
    while (waitpid(child, &wait_status, 0) == -1) {
        if (errno != EINTR) return Err{IoError::from_errno(errno)};
    }
    return wait_status;
}

}  // namespace tavu::test
