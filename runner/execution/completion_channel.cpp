#include "tavu/execution/completion_channel.hpp"

#include <utility>

#include "tavu/base/futex.hpp"

namespace tavu::test {
namespace {

// Wakes the receiver if it sleeps; call after the change it must see, outside the lock.
void signal(std::atomic<std::uint32_t>& signals, const std::atomic<bool>& receiver_waiting) {
    signals.fetch_add(1);
    if (receiver_waiting.load()) futex_wake_all(signals);
}

}  // namespace

CompletionChannel::CompletionChannel() : state_(std::make_shared<State>()) {}

void CompletionChannel::Sender::send(TestCompletion completion) const {
    {
        std::lock_guard lock(state_->mutex);
        state_->incoming.push_back(std::move(completion));
    }
    signal(state_->signals, state_->receiver_waiting);
}

std::optional<TestCompletion> CompletionChannel::pop_locked() {
    if (batch_position_ == batch_.size()) {
        if (state_->incoming.empty()) return std::nullopt;
        batch_.clear();
        batch_position_ = 0;
        std::swap(batch_, state_->incoming);
    }
    return std::optional<TestCompletion>(std::move(batch_[batch_position_++]));
}

bool CompletionChannel::ready_locked() const {
    return batch_position_ < batch_.size() || !state_->incoming.empty();
}

std::optional<TestCompletion> CompletionChannel::wait(std::optional<Deadline> deadline, bool until_woken) {
    std::unique_lock lock(state_->mutex);
    while (!ready_locked() && !(until_woken && state_->woken) &&
           !(deadline && std::chrono::steady_clock::now() >= *deadline)) {
        // Announced and counted under the lock: a send after it either finds the flag set and wakes
        // the sleeper, or changes the count before the sleep begins, which then ends at once.
        state_->receiver_waiting.store(true);
        const std::uint32_t seen = state_->signals.load();
        lock.unlock();
        futex_wait(state_->signals, seen, deadline);
        lock.lock();
        state_->receiver_waiting.store(false);
    }
    if (until_woken) state_->woken = false;
    return pop_locked();
}

TestCompletion CompletionChannel::receive() { return std::move(*wait(std::nullopt, false)); }

std::optional<TestCompletion> CompletionChannel::receive_until(Deadline deadline) { return wait(deadline, true); }

std::optional<TestCompletion> CompletionChannel::receive_until_woken() { return wait(std::nullopt, true); }

std::optional<TestCompletion> CompletionChannel::try_receive() {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
}

void CompletionChannel::wake_receiver() {
    {
        std::lock_guard lock(state_->mutex);
        state_->woken = true;
    }
    signal(state_->signals, state_->receiver_waiting);
}

}  // namespace tavu::test
