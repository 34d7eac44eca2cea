#include "output/held_report.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>

namespace tavu::test::detail {
namespace {

// 1 while the report holds bytes. A crash report sleeps on it as a futex word: a condition variable
// cannot serve in a signal handler.
std::atomic<std::uint32_t> held{0};
std::atomic<std::uint32_t> waiters{0};
std::atomic<pthread_t> holder{};

static_assert(sizeof(held) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel reads the atomic's storage as a plain 32-bit word");

// A crash report waits at most this long: the runner may itself be stuck (writing to a pipe no
// one reads), and the process must still end.
constexpr auto WAIT_BOUND = std::chrono::seconds(2);

void* futex_word() { return static_cast<void*>(&held); }

}  // namespace

void mark_report_held() noexcept {
    if (held.load(std::memory_order_relaxed) != 0) return;
    holder.store(pthread_self());
    held.store(1);
}

void mark_report_sent() noexcept {
    if (held.exchange(0) != 0 && waiters.load() != 0) {
        ::syscall(SYS_futex, futex_word(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

void await_report_sent() noexcept {
    if (held.load() == 0 || pthread_equal(holder.load(), pthread_self())) return;
    waiters.fetch_add(1);
    // An absolute time on CLOCK_MONOTONIC, which the bitset form of the wait takes.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(WAIT_BOUND.count());
    // The wait also returns when the word is no longer 1 and on an interruption; both are looked at again.
    while (held.load() != 0) {
        if (::syscall(SYS_futex, futex_word(), FUTEX_WAIT_BITSET_PRIVATE, 1, &deadline, nullptr,
                      FUTEX_BITSET_MATCH_ANY) == -1 &&
            errno == ETIMEDOUT) {
            break;
        }
    }
    waiters.fetch_sub(1);
}

}  // namespace tavu::test::detail
