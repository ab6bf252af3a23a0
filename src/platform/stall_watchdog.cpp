/*
 * Watch runs on the watchdog's thread and sleeps until the last Touch plus the limit, rechecking
 * after each wake; the destructor sets stopping_ under the mutex, wakes the thread and joins it.
 */
#include "platform/stall_watchdog.h"

#include <utility>

namespace vu::platform {

StallWatchdog::StallWatchdog(std::uint32_t limitMilliseconds, std::function<void()> onStall)
    : limit_(limitMilliseconds),
      onStall_(std::move(onStall)),
      lastProgress_(std::chrono::steady_clock::now()),
      thread_([this] { Watch(); }) {}

StallWatchdog::~StallWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void StallWatchdog::Touch() {
    const std::lock_guard lock(mutex_);
    lastProgress_ = std::chrono::steady_clock::now();
}

void StallWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto deadline = lastProgress_ + limit_;
        // True only when stopping_ is set; on a timeout it returns false.
        if (wake_.wait_until(lock, deadline, [this] { return stopping_; })) return;
        // A Touch during the wait moved the deadline: with a limit of 1000 ms and a Touch at 600
        // ms, the loop waits again until 1600 ms.
        if (std::chrono::steady_clock::now() >= lastProgress_ + limit_) break;
    }
    // Called without the lock, so that Touch never waits for it.
    lock.unlock();
    if (onStall_) onStall_();
}

}  // namespace vu::platform
