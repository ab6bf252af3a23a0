#pragma once
// The coalescing of progress events, shared by the two HTTP clients.

#include <cstdint>
#include <functional>

namespace vu::platform {

// Turns the many "n more bytes arrived" notices of a transfer into at most one event per
// interval (50 ms: about twenty a second) plus exactly one event when the body is complete,
// carrying the final count. The clock gives milliseconds from any fixed origin.
class HttpProgress {
public:
    using Sink = std::function<void(std::int64_t bytesSoFar, std::int64_t contentLength)>;
    using Clock = std::function<std::uint64_t()>;

    static constexpr std::uint64_t kIntervalMilliseconds = 50;

    explicit HttpProgress(Sink sink, Clock clock = SteadyMilliseconds,
                          std::uint64_t intervalMilliseconds = kIntervalMilliseconds);

    // Begins a body: the count goes back to 0. contentLength -1 when unknown.
    void Start(std::int64_t contentLength);
    // More bytes of the body arrived; reports when the interval has passed since the last event
    // (or since Start).
    void Add(std::uint64_t bytes);
    // The body is complete: reports the final count, once per Start.
    void Finish();

    std::int64_t BytesSoFar() const { return bytes_; }
    std::int64_t ContentLength() const { return contentLength_; }

    static std::uint64_t SteadyMilliseconds();

private:
    Sink sink_;
    Clock clock_;
    std::uint64_t interval_;
    std::uint64_t lastEvent_ = 0;
    std::int64_t bytes_ = 0;
    std::int64_t contentLength_ = -1;
    bool finished_ = true;
};

}  // namespace vu::platform
