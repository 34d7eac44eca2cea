#include "tavu/process/held_report.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace tavu::test::detail {
namespace {

// A futex word: 1 while the report holds bytes.
std::atomic<std::uint32_t> held{0};
std::atomic<std::uint32_t> waiters{0};
std::atomic<pthread_t> holder{};

// A crash report waits at most this long: the runner may itself be stuck (writing to a pipe no
// one reads), and the process must still end.
constexpr long WAIT_BOUND_MILLIS = 2000;

void* futex_word() { return static_cast<void*>(&held); }

}  // namespace

void mark_report_held() noexcept {
    if (held.load(std::memory_order_relaxed) != 0) return;
    holder.store(pthread_self());
    held.store(1);
}

void mark_report_sent() noexcept {
    if (held.exchange(0) == 0) return;
    if (waiters.load() != 0) ::syscall(SYS_futex, futex_word(), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void await_report_sent() noexcept {
    if (held.load() == 0 || pthread_equal(holder.load(), pthread_self())) return;
    waiters.fetch_add(1);
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long deadline = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 + WAIT_BOUND_MILLIS;
    while (held.load() != 0) {
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const long long left = deadline - (static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000);
        if (left <= 0) break;
        const timespec timeout{static_cast<time_t>(left / 1000), (left % 1000) * 1'000'000};
        // Returns at once when the word is no longer 1; woken by mark_report_sent otherwise.
        ::syscall(SYS_futex, futex_word(), FUTEX_WAIT_PRIVATE, 1, &timeout, nullptr, 0);
    }
    waiters.fetch_sub(1);
}

}  // namespace tavu::test::detail
