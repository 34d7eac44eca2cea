/*
 * Blocks threads on a 32-bit atomic and wakes them through the Linux futex system call. Both calls
 * use the private form, so waiter and waker must be in the same process.
 */
#include "tavu/base/futex.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace tavu::test {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel reads the atomic's storage as a plain 32-bit word");
// Deadlines are absolute on CLOCK_MONOTONIC, which steady_clock reads in both standard libraries.
static_assert(std::chrono::steady_clock::is_steady);

void* address_of(const std::atomic<std::uint32_t>& word) {
    return const_cast<void*>(static_cast<const volatile void*>(&word));
}

}  // namespace

// Sleeps only if the word still equals `expected`. The result is dropped, so a wake, a changed
// word, a signal and a timeout look alike: callers must check the word and the deadline again.
void futex_wait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::optional<std::chrono::steady_clock::time_point> deadline) noexcept {
    timespec until{};
    if (deadline) {
        const auto since_epoch = deadline->time_since_epoch();
        if (since_epoch.count() < 0) return;  // long past
        // Whole seconds first, then the rest: 2.5 s becomes tv_sec 2 and tv_nsec 500000000, below
        // the one billion the kernel requires.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
        until.tv_sec = static_cast<time_t>(seconds.count());
        until.tv_nsec = static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds).count());
    }
    // The bitset form takes an absolute time on CLOCK_MONOTONIC.
    ::syscall(SYS_futex, address_of(word), FUTEX_WAIT_BITSET_PRIVATE, expected, deadline ? &until : nullptr, nullptr,
              FUTEX_BITSET_MATCH_ANY);
}

// Change the word before calling this, or a woken thread finds the old value and sleeps again.
void futex_wake_all(const std::atomic<std::uint32_t>& word) noexcept {
    ::syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace tavu::test
