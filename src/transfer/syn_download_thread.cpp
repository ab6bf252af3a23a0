/*
 * Carries a worker's notifications to its host. Notify stores the event in the pending fields, has
 * the registered host thread run CallHost, and then returns the result that CallHost left. A
 * worker ends by handing itself to the host thread, which frees it.
 */
#include "transfer/syn_download_thread.h"

#include "platform/guarded_call.h"
#include "transfer/host_thread.h"

namespace vu {

TSynDownloadThread::TSynDownloadThread(HttpClientFactory clientFactory)
    : TCustomDownloadThread(std::move(clientFactory)) {}

void TSynDownloadThread::TakeRequest(const UpdateRequest& request) {
    request_ = request;
    // The callback is kept in an atomic, so clearing it with DetachCallback and reading it in
    // Notify or CallHost need no lock.
    callback_.store(request.Callback);
}

std::int32_t TSynDownloadThread::Notify(std::int32_t kind, std::int32_t code, std::int32_t value,
                                        const char* text) {
    if (!HasCallback()) return 0;
    pendingKind_ = kind;
    pendingCode_ = code;
    pendingValue_ = value;
    pendingText_ = text;
    if (HostThread* const hostThread = RegisteredHostThread()) hostThread->SendToHost(*this);
    // With no registered host thread nothing runs, and the earlier lastResult_ is returned, which
    // is 0 if no call has run yet.
    return lastResult_;
}

void TSynDownloadThread::CallHost() {
    // The callback is loaded once, so a detach after this check cannot turn the pointer null
    // between the check and the call.
    const HostCallback callback = callback_.load();
    if (!callback) return;
    platform::CallGuarded([&] {
        lastResult_ = callback(pendingKind_, pendingCode_, pendingValue_, pendingText_,
                               request_.Context);
    });
}

void TSynDownloadThread::SendEndMessage(std::uint32_t message, std::intptr_t lParam) {
    if (HostThread* const hostThread = RegisteredHostThread()) {
        hostThread->ReleaseWorker(*this, message, lParam);
    }
}

}  // namespace vu
