// Progress coalescing of the HTTP clients, with an injected clock.

#include "platform/http_progress.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vu::platform {
namespace {

using Work = std::pair<std::int64_t, std::int64_t>;

// Records every (bytes, length) pair the sink receives, in order.
struct Recorder {
    std::vector<std::pair<std::int64_t, std::int64_t>> events;
    HttpProgress::Sink Sink() {
        return [this](std::int64_t bytes, std::int64_t length) { events.emplace_back(bytes, length); };
    }
};

TEST(HttpProgressTest, CoalescesToOneEventPerInterval) {
    std::uint64_t now = 1000;
    Recorder recorder;
    // The injected clock returns the local now, so each test moves time by hand.
    HttpProgress progress(recorder.Sink(), [&] { return now; });
    progress.Start(100000);
    // At 1 ms per Add and a 50 ms interval, one second of additions gives 19 or 20 events,
    // depending on where the first interval ends.
    for (int i = 0; i < 1000; ++i) {  // 1000 pieces over 1 s: one per millisecond
        progress.Add(100);
        ++now;
    }
    // 50 ms apart: at most 20 in a second.
    EXPECT_GE(recorder.events.size(), 19u);
    EXPECT_LE(recorder.events.size(), 20u);
    // Finish always reports the full count, here 1000 × 100 = 100000 bytes out of 100000.
    progress.Finish();
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.back(), (Work{100000, 100000}));
    for (std::size_t i = 1; i < recorder.events.size(); ++i)
        EXPECT_LT(recorder.events[i - 1].first, recorder.events[i].first);
}

TEST(HttpProgressTest, FastBodyGivesOnlyTheFinalEvent) {
    std::uint64_t now = 5;
    Recorder recorder;
    HttpProgress progress(recorder.Sink(), [&] { return now; });
    // -1 stands for an unknown length and is passed through unchanged.
    progress.Start(-1);
    for (int i = 0; i < 10000; ++i) progress.Add(10);
    // 49 ms is one short of the interval, so no event is sent yet.
    now += 49;
    progress.Add(10);
    EXPECT_TRUE(recorder.events.empty());
    progress.Finish();
    progress.Finish();  // once per body
    ASSERT_EQ(recorder.events.size(), 1u);
    // 10000 × 10 + 10 = 100010 bytes.
    EXPECT_EQ(recorder.events[0].first, 100010);
    EXPECT_EQ(recorder.events[0].second, -1);
}

TEST(HttpProgressTest, EventExactlyAtTheIntervalAndAfterARestart) {
    std::uint64_t now = 0;
    Recorder recorder;
    HttpProgress progress(recorder.Sink(), [&] { return now; });
    progress.Start(10);
    now = 50;
    // Exactly 50 ms after Start is enough to send an event.
    progress.Add(3);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].first, 3);
    progress.Start(20);  // a new body: the count starts again
    now = 120;
    // The Add at 120 ms is 70 ms after the event at 50 ms, so it is reported. Finish then repeats
    // the same pair {7, 20}.
    progress.Add(7);
    progress.Finish();
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[1], (Work{7, 20}));
    EXPECT_EQ(recorder.events[2], (Work{7, 20}));
}

TEST(HttpProgressTest, EmptyBodyStillGivesTheFinalEvent) {
    Recorder recorder;
    HttpProgress progress(recorder.Sink(), [] { return std::uint64_t{0}; });
    // An empty body with no Add still sends one final event, with zero bytes.
    progress.Start(0);
    progress.Finish();
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].first, 0);
}

}  // namespace
}  // namespace vu::platform
