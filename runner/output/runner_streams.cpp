#include "output/runner_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "output/fd_write.hpp"

namespace tavu::test {
namespace {

// Twice what a held report sink keeps before it sends (console_sink.cpp).
constexpr std::size_t KEPT_STDOUT_BUFFER_BYTES = 64 * 1024;

std::atomic<FILE*> original_stdout{nullptr};
std::atomic<FILE*> original_stderr{nullptr};
std::atomic<FILE*> kept_stdout{nullptr};
std::atomic<int> kept_stderr_fd{-1};

// A descriptor above the standard three, closed in programs the process starts.
int duplicate_above_standard(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1); }

}  // namespace

FILE* real_stdout() {
    FILE* const original = original_stdout.load();
    return original != nullptr ? original : stdout;
}

FILE* real_stderr() {
    FILE* const original = original_stderr.load();
    return original != nullptr ? original : stderr;
}

void keep_original_output() {
    static std::once_flag once;
    std::call_once(once, [] {
        // What was printed before goes out ahead of everything written through the duplicate.
        std::fflush(real_stdout());
        if (const int out = duplicate_above_standard(STDOUT_FILENO); out >= 0) {
            if (FILE* const stream = ::fdopen(out, "w")) {
                // Room for what the report holds between two waits of the run (console_sink.cpp); a
                // terminal keeps its line buffering.
                if (::isatty(out) == 0) std::setvbuf(stream, nullptr, _IOFBF, KEPT_STDOUT_BUFFER_BYTES);
                kept_stdout.store(stream);
            } else {
                ::close(out);
            }
        }
        kept_stderr_fd.store(duplicate_above_standard(STDERR_FILENO));
    });
}

FILE* report_stdout() {
    FILE* const kept = kept_stdout.load();
    return kept != nullptr ? kept : real_stdout();
}

namespace detail {

void remember_real_streams(FILE* out, FILE* err) noexcept {
    original_stdout.store(out);
    original_stderr.store(err);
}

int runner_stderr_fd() noexcept {
    const int kept = kept_stderr_fd.load();
    return kept >= 0 ? kept : STDERR_FILENO;
}

void write_runner_stderr(std::string_view bytes) noexcept { write_to_fd(runner_stderr_fd(), bytes); }

}  // namespace detail
}  // namespace tavu::test
