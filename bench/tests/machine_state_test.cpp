/*
 * Checks how two snapshots of the machine's counters become shares of contention: stolen ticks out
 * of all ticks between them, and waiting time out of the time elapsed. The counter lines are fixed
 * texts, so no result depends on the machine running the tests. A counter that cannot be read is
 * none, and so is the share that needs it.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "machine_state.hpp"

namespace tavu::test::bench {
namespace {

TEST(MachineStateTest, ReadsTheStolenTicksAndTheWaitingTimeAndTheirShares) {
    // user nice system idle iowait irq softirq steal guest guest_nice: guests are within user.
    const auto start_ticks = processor_ticks_of("cpu  100 0 50 800 10 0 5 35 900 900");
    const auto end_ticks = processor_ticks_of("cpu  300 0 90 1400 10 0 5 195 900 900");
    ASSERT_TRUE(start_ticks && end_ticks);
    // The first eight fields add up to 1,000; counting the two guest fields as well would give
    // 2,800.
    EXPECT_EQ(start_ticks->total, 1000u);
    EXPECT_EQ(start_ticks->stolen, 35u);
    // Only `total`, in microseconds, is read; the averages play no part in the share.
    const auto start_wait = waiting_micros_of("some avg10=19.41 avg60=16.71 avg300=17.85 total=1000000");
    const auto end_wait = waiting_micros_of("some avg10=0.00 avg60=0.00 avg300=0.00 total=1500000");
    ASSERT_TRUE(start_wait && end_wait);
    EXPECT_EQ(*start_wait, 1000000u);

    // Both snapshots take their time from one reading, so exactly two seconds lie between them
    // without waiting.
    const auto at = std::chrono::steady_clock::now();
    const Contention contention =
        contention_between(MachineCounters{start_ticks, start_wait, at},
                           MachineCounters{end_ticks, end_wait, at + std::chrono::seconds(2)});
    ASSERT_TRUE(contention.stolen && contention.waiting);
    EXPECT_DOUBLE_EQ(*contention.stolen, 160.0 / 1000);  // of 1,000 ticks more, 160 stolen
    EXPECT_DOUBLE_EQ(*contention.waiting, 0.25);         // half a second of two
}

TEST(MachineStateTest, CountersItCannotReadAreNone) {
    EXPECT_FALSE(processor_ticks_of(""));
    EXPECT_FALSE(processor_ticks_of("cpu0 100 0 50 800 10 0 5 35 0 0"));  // one processor's line
    EXPECT_FALSE(processor_ticks_of("cpu  100 0 50 800 10 0 5"));         // a kernel without steal
    EXPECT_FALSE(processor_ticks_of("cpu  100 0 x 800 10 0 5 35 0 0"));
    EXPECT_FALSE(waiting_micros_of(""));
    EXPECT_FALSE(waiting_micros_of("full avg10=0.00 avg60=0.00 avg300=0.00 total=10"));
    EXPECT_FALSE(waiting_micros_of("some avg10=0.00 avg60=0.00 avg300=0.00"));

    const auto at = std::chrono::steady_clock::now();
    // One missing end is enough: the waiting time is known at the start but not at the end, so no
    // share comes of it.
    const Contention contention =
        contention_between(MachineCounters{std::nullopt, 10, at}, MachineCounters{std::nullopt, std::nullopt, at});
    EXPECT_FALSE(contention.stolen);
    EXPECT_FALSE(contention.waiting);
}

}  // namespace
}  // namespace tavu::test::bench
