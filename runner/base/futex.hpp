// Sleeping on a 32-bit word until another thread changes it, where a condition variable cannot
// serve: in a signal handler (a crash report waiting for the report). Linux only, as the runner is.
// Async-signal-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace tavu::test {

// Sleeps while `word` holds `expected`, until woken or `deadline` passes (none: no limit). Returns at
// once when the word differs; may also return early, so callers check their condition again.
void futex_wait(const std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::optional<std::chrono::steady_clock::time_point> deadline) noexcept;
// Wakes every thread sleeping on `word`.
void futex_wake_all(const std::atomic<std::uint32_t>& word) noexcept;

}  // namespace tavu::test
