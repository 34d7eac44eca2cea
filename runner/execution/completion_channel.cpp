/*
 * Senders append finished entries to a shared list under the mutex; the single receiver swaps that
 * list into its private batch and hands the entries out in arrival order. A new swap happens only
 * once the batch is used up. Each waiting call raises receiver_waiting around its sleep, which
 * tells senders whether to notify.
 */
#include "execution/completion_channel.hpp"

#include <utility>

namespace tavu::test {

CompletionChannel::CompletionChannel() : state_(std::make_shared<State>()) {}

void CompletionChannel::Sender::send(FinishedEntry finished) const {
    bool notify = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->incoming.push_back(std::move(finished));
        // Read under the lock, so no wake-up is lost: a receiver that raises the flag later checks
        // for entries before it sleeps.
        notify = state_->receiver_waiting;
    }
    // Only a sleeping receiver needs the wake-up call.
    if (notify) state_->ready.notify_one();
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

FinishedEntry CompletionChannel::receive() {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait(lock, [this] { return ready_locked(); });
    state_->receiver_waiting = false;
    // The wait ends only with an entry ready, so the optional is never empty here; a pending woken
    // stays set for a later wait.
    return std::move(*pop_locked());
}

std::optional<FinishedEntry> CompletionChannel::receive_until(Deadline deadline) {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait_until(lock, deadline, [this] { return ready_locked() || state_->woken; });
    state_->receiver_waiting = false;
    // Cleared even when an entry ended the wait, so one wake-up never cuts two waits short.
    state_->woken = false;
    return pop_locked();
}

std::optional<FinishedEntry> CompletionChannel::receive_until_woken() {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait(lock, [this] { return ready_locked() || state_->woken; });
    state_->receiver_waiting = false;
    state_->woken = false;
    return pop_locked();
}

std::optional<FinishedEntry> CompletionChannel::try_receive() {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
}

void CompletionChannel::wake_receiver() {
    {
        std::lock_guard lock(state_->mutex);
        state_->woken = true;
    }
    state_->ready.notify_one();
}

}  // namespace tavu::test
