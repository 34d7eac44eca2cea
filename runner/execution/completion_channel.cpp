#include "execution/completion_channel.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

namespace tavu::test {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the kernel reads the atomic's storage as a plain 32-bit word");

// An absolute time on CLOCK_MONOTONIC, the steady clock's, as the bitset form of the wait takes it.
timespec monotonic_timespec(CompletionChannel::Deadline deadline) {
    const auto since_boot = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    if (since_boot.count() <= 0) return timespec{};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_boot);
    timespec time{};
    time.tv_sec = seconds.count() > std::numeric_limits<time_t>::max() ? std::numeric_limits<time_t>::max()
                                                                       : static_cast<time_t>(seconds.count());
    time.tv_nsec = static_cast<long>((since_boot - seconds).count());
    return time;
}

// Sleeps while `word` holds 1, at most until `deadline` (null: no limit); false once the deadline
// passed. Also returns early when woken for nothing or interrupted: the caller looks again.
bool sleep_while_one(std::atomic<std::uint32_t>& word, const timespec* deadline) {
    const long status = ::syscall(SYS_futex, static_cast<void*>(&word), FUTEX_WAIT_BITSET_PRIVATE, 1, deadline, nullptr,
                                  FUTEX_BITSET_MATCH_ANY);
    return status == 0 || errno != ETIMEDOUT;
}

void wake_sleeper(std::atomic<std::uint32_t>& word) {
    ::syscall(SYS_futex, static_cast<void*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

template <class Change>
void CompletionChannel::changed_under_lock(State& state, Change&& change) {
    bool asleep = false;
    {
        std::lock_guard lock(state.mutex);
        change();
        asleep = state.receiver_asleep.load(std::memory_order_relaxed) != 0;
        // Cleared here, so that a receiver on its way to sleep finds the word changed and looks again.
        if (asleep) state.receiver_asleep.store(0, std::memory_order_relaxed);
    }
    // Only a sleeping receiver needs the wake-up call.
    if (asleep) wake_sleeper(state.receiver_asleep);
}

CompletionChannel::CompletionChannel() : state_(std::make_shared<State>()) {}

void CompletionChannel::Sender::send(FinishedEntry finished) const {
    changed_under_lock(*state_, [&] { state_->incoming.push_back(std::move(finished)); });
}

std::optional<FinishedEntry> CompletionChannel::pop_locked() {
    if (batch_position_ == batch_.size()) {
        if (state_->incoming.empty()) return std::nullopt;
        batch_.clear();
        batch_position_ = 0;
        std::swap(batch_, state_->incoming);
    }
    return std::optional<FinishedEntry>(std::move(batch_[batch_position_++]));
}

bool CompletionChannel::ready_locked() const { return batch_position_ < batch_.size() || !state_->incoming.empty(); }

std::optional<FinishedEntry> CompletionChannel::wait(const Deadline* deadline, Woken woken) {
    const bool woken_ends = woken == Woken::Ends;
    std::optional<timespec> until;
    if (deadline != nullptr) until = monotonic_timespec(*deadline);
    std::unique_lock lock(state_->mutex);
    while (!ready_locked() && !(woken_ends && state_->woken)) {
        state_->receiver_asleep.store(1, std::memory_order_relaxed);
        lock.unlock();
        const bool in_time = sleep_while_one(state_->receiver_asleep, until ? &*until : nullptr);
        lock.lock();
        state_->receiver_asleep.store(0, std::memory_order_relaxed);
        if (!in_time) break;
    }
    if (woken_ends) state_->woken = false;
    return pop_locked();
}

FinishedEntry CompletionChannel::receive() { return std::move(*wait(nullptr, Woken::Ignored)); }

std::optional<FinishedEntry> CompletionChannel::receive_until(Deadline deadline) {
    return wait(&deadline, Woken::Ends);
}

std::optional<FinishedEntry> CompletionChannel::receive_until_woken() { return wait(nullptr, Woken::Ends); }

std::optional<FinishedEntry> CompletionChannel::try_receive() {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
}

void CompletionChannel::wake_receiver() {
    changed_under_lock(*state_, [this] { state_->woken = true; });
}

}  // namespace tavu::test
