/*
 * Holds the one registered host thread in a process-wide atomic, so workers on any thread read it
 * without a lock.
 */
#include "transfer/host_thread.h"

#include <atomic>

namespace vu {
namespace {

std::atomic<HostThread*> registered{nullptr};

}  // namespace

HostThread* RegisteredHostThread() noexcept { return registered.load(); }

void RegisterHostThread(HostThread& hostThread) noexcept { registered.store(&hostThread); }

void WithdrawHostThread(HostThread& hostThread) noexcept {
    HostThread* expected = &hostThread;
    // Clears the slot only while it still holds hostThread, so a late withdrawal cannot remove a
    // newer registration.
    registered.compare_exchange_strong(expected, nullptr);
}

}  // namespace vu
