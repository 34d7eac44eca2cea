#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "output/held_report.hpp"

namespace tavu::test {
namespace {

// A crash report on another thread goes on only once the held report was sent.
TEST(HeldReport, ACrashReportWaitsForWhatTheReportHeld) {
    std::atomic<bool> sent{false};
    detail::mark_report_held();
    std::thread crash([&] {
        detail::await_report_sent();
        EXPECT_TRUE(sent.load());
    });
    sent.store(true);
    detail::mark_report_sent();
    crash.join();
}

// On the thread that holds the report nothing could send it meanwhile: no wait there.
TEST(HeldReport, TheHoldingThreadDoesNotWaitForItself) {
    detail::mark_report_held();
    detail::await_report_sent();
    detail::mark_report_sent();
    std::thread([] { detail::await_report_sent(); }).join();  // nothing held: no wait either
}

}  // namespace
}  // namespace tavu::test
