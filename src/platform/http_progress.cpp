/*
 * Counts the bytes of one body and calls the sink at most once per interval, timed by the injected
 * clock, plus once from Finish. Start resets the count, and finished_ starts true, so Add has no
 * effect until Start is called.
 */
#include "platform/http_progress.h"

#include <chrono>

namespace vu::platform {

HttpProgress::HttpProgress(Sink sink, Clock clock, std::uint64_t intervalMilliseconds)
    : sink_(std::move(sink)), clock_(std::move(clock)), interval_(intervalMilliseconds) {}

std::uint64_t HttpProgress::SteadyMilliseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

void HttpProgress::Start(std::int64_t contentLength) {
    bytes_ = 0;
    contentLength_ = contentLength;
    finished_ = false;
    lastEvent_ = clock_();
}

void HttpProgress::Add(std::uint64_t bytes) {
    // Bytes that arrive after Finish, or before the first Start, are ignored.
    if (finished_) return;
    bytes_ += static_cast<std::int64_t>(bytes);
    const std::uint64_t now = clock_();
    // With a 50 ms interval and Start at 1000, an Add at 1030 reports nothing, while an Add at
    // 1050 reports and moves lastEvent_ to 1050.
    if (now - lastEvent_ >= interval_) {
        lastEvent_ = now;
        if (sink_) sink_(bytes_, contentLength_);
    }
}

void HttpProgress::Finish() {
    if (finished_) return;
    finished_ = true;
    lastEvent_ = clock_();
    if (sink_) sink_(bytes_, contentLength_);
}

}  // namespace vu::platform
