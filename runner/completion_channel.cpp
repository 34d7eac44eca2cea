/*
 * Passes test completions, oldest first, through a queue whose mutex also guards two flags that
 * coordinate sleeping and waking. A sender appends and signals only when a receiver has announced
 * its wait; the receiving calls differ in what ends that wait, and they all take the front entry
 * through pop_locked().
 */
#include "runner/completion_channel.hpp"

#include <utility>

namespace tavu::test {

CompletionChannel::CompletionChannel() : state_(std::make_shared<State>()) {}

void CompletionChannel::Sender::send(TestCompletion completion) const {
    bool notify = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(completion));
        // Read under the mutex, which a receiver holds from setting the flag until it sleeps:
        // either the flag is seen here, or the receiver finds the new entry before sleeping.
        notify = state_->receiver_waiting;
    }
    // Only a sleeping receiver needs the wake-up call.
    if (notify) state_->ready.notify_one();
}

// The caller must hold the mutex.
std::optional<TestCompletion> CompletionChannel::pop_locked() {
    if (state_->queue.empty()) return std::nullopt;
    std::optional<TestCompletion> front(std::move(state_->queue.front()));
    state_->queue.pop_front();
    return front;
}

TestCompletion CompletionChannel::receive() {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait(lock, [this] { return !state_->queue.empty(); });
    state_->receiver_waiting = false;
    // The wait ends only with an entry queued, so the optional is never empty here.
    return std::move(*pop_locked());
}

std::optional<TestCompletion> CompletionChannel::receive_until(Deadline deadline) {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait_until(lock, deadline, [this] { return !state_->queue.empty() || state_->woken; });
    state_->receiver_waiting = false;
    // Uses up the wake-up, so it ends one wait only; an entry that arrived with it is still
    // returned.
    state_->woken = false;
    return pop_locked();
}

std::optional<TestCompletion> CompletionChannel::receive_until_woken() {
    std::unique_lock lock(state_->mutex);
    state_->receiver_waiting = true;
    state_->ready.wait(lock, [this] { return !state_->queue.empty() || state_->woken; });
    state_->receiver_waiting = false;
    state_->woken = false;
    return pop_locked();
}

std::optional<TestCompletion> CompletionChannel::try_receive() {
    std::lock_guard lock(state_->mutex);
    return pop_locked();
}

void CompletionChannel::wake_receiver() {
    {
        std::lock_guard lock(state_->mutex);
        // Stays set when nobody is waiting, so the next receive_until() or receive_until_woken()
        // returns at once.
        state_->woken = true;
    }
    state_->ready.notify_one();
}

}  // namespace tavu::test
