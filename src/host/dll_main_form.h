#pragma once
// The dispatcher window: created on the thread that loads the library, it runs every call of
// the host's callback and every release of a finished worker on that thread, and starts and
// stops update jobs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "RaVuviraZut.h"
#include "host/self_update.h"
#include "platform/dispatcher.h"
#include "transfer/host_thread.h"

namespace vu {

class TDownloadThread;

// Makes the job object for a request; tests substitute their own jobs.
using JobFactory = std::function<std::unique_ptr<TDownloadThread>()>;

class TDllMainForm final : public HostThread {
public:
    // Runs on the loading thread; raises when the window cannot be created. First of all it
    // runs the pending self-replacement check, which may end the process (a failure of the
    // check is logged and loading goes on). An empty factory makes the library's own jobs.
    // The window registers itself as the workers' host thread.
    explicit TDllMainForm(JobFactory jobFactory = {}, const SelfUpdateServices& selfUpdate = {});
    // Withdraws the registration, then stops the current job with its callback detached,
    // without waiting.
    ~TDllMainForm();
    TDllMainForm(const TDllMainForm&) = delete;
    TDllMainForm& operator=(const TDllMainForm&) = delete;

    // Stops the current job silently, resets the working paths and starts a job for the
    // request; the job becomes the current one.
    void StartJob(const UpdateRequest& request);
    // Starts a version list fetch for the request. Fetches are not tracked: each one ends by
    // itself and is freed on its end message.
    void FetchVersionList(const UpdateRequest& request);
    // Asks the current job to stop (detaching its callback when detach is set) and forgets it.
    void StopJob(bool detach);
    // On a worker's thread: runs the worker's pending notification on the window's thread.
    void SendToHost(TSynDownloadThread& worker) override;
    // On a worker's thread, as its very last act: the window's thread frees the worker.
    void ReleaseWorker(TSynDownloadThread& worker, std::uint32_t message, std::intptr_t lParam) override;

    // Runs waiting notifications and releases on the window's thread (the Linux host's pump).
    int DispatchPending() { return dispatcher_->DispatchPending(); }

    // The current job, for tests; null when none.
    const TDownloadThread* CurrentJobForTesting() const { return CurrentJob.load(); }

private:
    std::optional<std::intptr_t> HandleMessage(std::uint32_t message, std::uintptr_t wParam,
                                               std::intptr_t lParam);
    void FreeWorker(TSynDownloadThread* worker);

    JobFactory jobFactory_;
    // Guards CurrentJob's object between StopJob and the release of a finished job, and a
    // started worker until its Resume has returned.
    std::mutex lock_;
    std::atomic<TDownloadThread*> CurrentJob{nullptr};
    std::unique_ptr<platform::Dispatcher> dispatcher_;
};

}  // namespace vu
