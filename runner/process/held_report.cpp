#include "tavu/process/held_report.hpp"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "tavu/base/futex.hpp"

namespace tavu::test::detail {
namespace {

// 1 while the report holds bytes; crash reports sleep on it.
std::atomic<std::uint32_t> held{0};
std::atomic<std::uint32_t> waiters{0};
std::atomic<pthread_t> holder{};

// A crash report waits at most this long: the runner may itself be stuck (writing to a pipe no
// one reads), and the process must still end.
constexpr auto WAIT_BOUND = std::chrono::seconds(2);

}  // namespace

void mark_report_held() noexcept {
    if (held.load(std::memory_order_relaxed) != 0) return;
    holder.store(pthread_self());
    held.store(1);
}

void mark_report_sent() noexcept {
    if (held.exchange(0) != 0 && waiters.load() != 0) futex_wake_all(held);
}

void await_report_sent() noexcept {
    if (held.load() == 0 || pthread_equal(holder.load(), pthread_self())) return;
    waiters.fetch_add(1);
    // steady_clock reads the monotonic clock, which a signal handler may read.
    const auto deadline = std::chrono::steady_clock::now() + WAIT_BOUND;
    while (held.load() != 0 && std::chrono::steady_clock::now() < deadline) futex_wait(held, 1, deadline);
    waiters.fetch_sub(1);
}

}  // namespace tavu::test::detail
