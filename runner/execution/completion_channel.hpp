// The queue that carries finished tests from their workers to the run loop: unbounded, many senders,
// one receiver. Workers never block on it; the loop sleeps in it until a completion or a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "records/test_completion.hpp"

namespace tavu::test {

// What a worker tells of a finished entry: its completion but for the descriptor, which the loop
// holds, and the attempts before, which the loop keeps. The loop's thread fetches each of its cache
// lines from the worker's processor, so it takes as few as it can: three.
struct alignas(64) FinishedEntry {
    std::uint64_t test_index = 0;
    TestOutcome outcome;
    std::optional<ExecTime> exec_time;
    CapturedOutput captured_output;
    ResultDetails details = {};
};

class CompletionChannel {
    // A condition variable rather than a futex word of our own: the thread sanitizer delivers a signal
    // only once its thread is in a call it intercepts, and a loop asleep in a raw futex wait never saw
    // the stop signal that should complete its reports.
    struct State {
        std::mutex mutex;
        std::condition_variable ready;
        std::vector<FinishedEntry> incoming;  // filled by the senders
        bool woken = false;
        bool receiver_waiting = false;
    };

public:
    using Deadline = std::chrono::steady_clock::time_point;

    // One producer's end. Sends keep succeeding after the receiver is gone; they are never read then.
    class Sender {
    public:
        void send(FinishedEntry finished) const;

    private:
        friend class CompletionChannel;
        explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
        std::shared_ptr<State> state_;
    };

    CompletionChannel();

    Sender sender() const { return Sender(state_); }

    // Waits without limit.
    FinishedEntry receive();
    // Waits until `deadline` on the monotonic clock; nothing when it passed first or the wait was woken.
    std::optional<FinishedEntry> receive_until(Deadline deadline);
    // Waits until a completion arrives or the wait is woken.
    std::optional<FinishedEntry> receive_until_woken();
    // Takes a completion that is already there, without waiting.
    std::optional<FinishedEntry> try_receive();

    // Ends the current (or the next) timed wait early without a completion, for a clock that is not the
    // monotonic one and has moved on.
    void wake_receiver();

private:
    bool ready_locked() const;
    // Next from the batch, refilled (under the lock) from what the senders left.
    std::optional<FinishedEntry> pop_locked();

    std::shared_ptr<State> state_;
    // The receiver's batch: swapped with the senders' list, so steady running allocates nothing.
    std::vector<FinishedEntry> batch_;
    std::size_t batch_position_ = 0;
};

using CompletionSender = CompletionChannel::Sender;

}  // namespace tavu::test
