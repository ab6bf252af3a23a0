/*
 * Checks StallWatchdog both ways: without a Touch past a short limit, it calls its function
 * exactly once; destroyed after a Touch well within a long limit, it never calls it.
 */
#include "platform/stall_watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace vu::platform {
namespace {

TEST(StallWatchdogTest, CallsTheFunctionOnceWhenNothingMoves) {
    std::promise<void> called;
    int calls = 0;
    {
        StallWatchdog watchdog(20, [&] {
            ++calls;
            called.set_value();
        });
        ASSERT_EQ(called.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    }
    EXPECT_EQ(calls, 1);
}

TEST(StallWatchdogTest, NeverCallsTheFunctionOnceDestroyed) {
    int calls = 0;
    {
        StallWatchdog watchdog(60'000, [&] { ++calls; });
        watchdog.Touch();
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace vu::platform
