#pragma once
// What a worker needs of the host's thread (the thread that loaded the library): run a
// notification there, and have the worker released there once it has ended. The dispatcher
// window serves it and registers itself; a worker only knows this interface.

#include <cstdint>

namespace vu {

class TSynDownloadThread;

// The messages the host's thread handles for workers.
inline constexpr std::uint32_t kNotifyMessage = 0x4D3;
inline constexpr std::uint32_t kJobEndedMessage = 0x52C;
inline constexpr std::uint32_t kVersionListEndedMessage = 0x590;

class HostThread {
public:
    // On a worker's thread: runs the worker's pending notification on the host's thread and
    // waits until it has run.
    virtual void SendToHost(TSynDownloadThread& worker) = 0;
    // On a worker's thread, as its very last act: the host's thread frees the worker on the
    // message (one of the end messages above).
    virtual void ReleaseWorker(TSynDownloadThread& worker, std::uint32_t message, std::intptr_t lParam) = 0;

protected:
    ~HostThread() = default;
};

// The host's thread workers speak to; null while none is registered. A worker that finds none
// tells nobody and releases nothing.
HostThread* RegisteredHostThread() noexcept;
void RegisterHostThread(HostThread& hostThread) noexcept;
// Withdraws hostThread when it is the one registered.
void WithdrawHostThread(HostThread& hostThread) noexcept;

}  // namespace vu
