/*
 * Hashes bytes on a worker thread. Add copies each piece into a queue, Run takes pieces off it and
 * hashes them outside the lock, and Finish waits until the queue is drained before reading the
 * digest. One mutex and one condition variable guard the queue, the byte count and the flags.
 */
#include "support/background_md5.h"

namespace vu {

BackgroundMd5::BackgroundMd5(const Md5Context& start) : context_(start) {
    thread_.emplace(platform::Thread::Start([this] { Run(); }));
}

BackgroundMd5::~BackgroundMd5() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_->Join();
}

void BackgroundMd5::Add(const void* data, std::size_t count) {
    if (count == 0) return;
    std::string piece(static_cast<const char*>(data), count);
    std::unique_lock guard(lock_);
    // Blocks while the queue is at its limit; a single piece larger than the limit still goes in
    // once the count falls below it.
    changed_.wait(guard, [this] { return queuedBytes_ < kQueuedBytesLimit; });
    queuedBytes_ += count;
    queue_.push_back(std::move(piece));
    guard.unlock();
    changed_.notify_all();
}

Md5Digest BackgroundMd5::Finish() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return queue_.empty() && !busy_; });
    // The thread waits for more and touches the context no more.
    return context_.Finish();
}

void BackgroundMd5::Run() {
    std::unique_lock guard(lock_);
    for (;;) {
        changed_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
        // Checked before the queue, so pieces still waiting are dropped on destruction.
        if (stopping_) return;
        std::string piece = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // Unlocked while hashing so Add can keep queueing.
        guard.unlock();
        context_.Add(piece.data(), piece.size());
        guard.lock();
        busy_ = false;
        queuedBytes_ -= piece.size();
        changed_.notify_all();
    }
}

}  // namespace vu
