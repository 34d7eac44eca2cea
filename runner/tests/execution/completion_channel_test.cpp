/*
 * Sends completions into a channel from sender handles, on the calling thread or on others, and
 * checks what the one receiver gets back. Each entry carries nothing but its index, which is how a
 * test knows the send it came from. Threads share the channel through senders taken from it, and a
 * test joins its threads before the channel goes out of scope. Deadlines are either already past
 * or an hour away, so a wait that misses its entry shows up clearly.
 */
#include "execution/completion_channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tavu::test {
namespace {

FinishedEntry completion(std::uint64_t index) {
    FinishedEntry c;
    c.test_index = index;
    return c;
}

TEST(CompletionChannel, TimedReceiveTakesWhatIsThereOrGivesUpAtTheDeadline) {
    CompletionChannel channel;
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // With the deadline a second gone, receive_until amounts to a poll: an empty channel gives
    // nothing, while an entry already queued is still handed out below.
    EXPECT_FALSE(channel.receive_until(past).has_value());
    channel.sender().send(completion(7));
    auto received = channel.receive_until(past);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->test_index, 7u);
    EXPECT_FALSE(channel.try_receive().has_value());
}

TEST(CompletionChannel, TimedWaitSleepsUntilACompletionArrivesOrItsDeadline) {
    CompletionChannel channel;
    // Sent while the receiver sleeps (or is on its way to): the wait ends with it, long before the hour.
    std::thread sender_thread([sender = channel.sender()] { sender.send(completion(3)); });
    auto received = channel.receive_until(std::chrono::steady_clock::now() + std::chrono::hours(1));
    sender_thread.join();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->test_index, 3u);
    // Nothing sent: the wait gives up, and not before its deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(channel.receive_until(deadline).has_value());
    EXPECT_GE(std::chrono::steady_clock::now(), deadline);
    // The farthest deadline the clock can name waits like no deadline at all.
    std::thread late_sender([sender = channel.sender()] { sender.send(completion(4)); });
    received = channel.receive_until(CompletionChannel::Deadline::max());
    late_sender.join();
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->test_index, 4u);
}

TEST(CompletionChannel, WakingEndsAWaitWithoutACompletion) {
    CompletionChannel channel;
    std::thread waker([&] { channel.wake_receiver(); });
    EXPECT_FALSE(channel.receive_until(std::chrono::steady_clock::now() + std::chrono::hours(1)).has_value());
    waker.join();
    channel.wake_receiver();  // a wake before the wait is not lost
    EXPECT_FALSE(channel.receive_until_woken().has_value());
}

TEST(CompletionChannel, KeepsEachSendersOrderAcrossManySenders) {
    CompletionChannel channel;
    constexpr std::uint64_t senders = 4;
    constexpr std::uint64_t per_sender = 500;
    std::vector<std::thread> threads;
    for (std::uint64_t s = 0; s < senders; ++s) {
        // The sender and s are captured by value, since the loop changes s while the threads run.
        threads.emplace_back([sender = channel.sender(), s] {
            for (std::uint64_t i = 0; i < per_sender; ++i) sender.send(completion(s * per_sender + i));
        });
    }
    std::vector<std::uint64_t> next(senders, 0);
    for (std::uint64_t n = 0; n < senders * per_sender; ++n) {
        const std::uint64_t index = channel.receive().test_index;
        // The index packs sender and position: 1203 / 500 is sender 2 and 1203 % 500 is its
        // position 203.
        const std::uint64_t s = index / per_sender;
        // A lost, doubled or overtaken entry breaks the count of its own sender; how senders
        // interleave is left open.
        EXPECT_EQ(index % per_sender, next[s]++);
    }
    for (auto& thread : threads) thread.join();
}

TEST(CompletionChannel, SendingStillSucceedsAfterTheReceiverIsGone) {
    std::optional<CompletionChannel::Sender> sender;
    {
        CompletionChannel channel;
        sender = channel.sender();
    }
    sender->send(completion(1));
}

}  // namespace
}  // namespace tavu::test
