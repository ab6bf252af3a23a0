#pragma once
// A guard for blocking calls that cannot time out by themselves: a thread of its own calls a
// function once when no progress was reported for a set time, so that the function can break
// the blocked call (by closing its handle).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vu::platform {

class StallWatchdog {
public:
    // Starts watching at once; onStall runs on the watchdog's thread, at most once.
    StallWatchdog(std::uint32_t limitMilliseconds, std::function<void()> onStall);
    // Stops watching; once it returns, onStall is not running and never will.
    ~StallWatchdog();

    StallWatchdog(const StallWatchdog&) = delete;
    StallWatchdog& operator=(const StallWatchdog&) = delete;

    // Progress: the limit counts again from now.
    void Touch();

private:
    void Watch();

    const std::chrono::milliseconds limit_;
    const std::function<void()> onStall_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::chrono::steady_clock::time_point lastProgress_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the rest is set
};

}  // namespace vu::platform
