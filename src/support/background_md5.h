#pragma once
// An MD5 digest computed on a thread of its own from the bytes handed to it, so that hashing a
// download overlaps with receiving it instead of adding to its time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/thread.h"
#include "support/md5.h"

namespace vu {

class BackgroundMd5 {
public:
    // At most this much waits to be hashed; Add waits while more would.
    static constexpr std::size_t kQueuedBytesLimit = 8 * 1024 * 1024;

    // Goes on from the state given (the digest of bytes before these).
    explicit BackgroundMd5(const Md5Context& start = Md5Context());
    // Stops the thread; bytes still waiting are dropped.
    ~BackgroundMd5();
    BackgroundMd5(const BackgroundMd5&) = delete;
    BackgroundMd5& operator=(const BackgroundMd5&) = delete;

    // Hands over a copy of the bytes.
    void Add(const void* data, std::size_t count);
    // Waits until every byte handed over is hashed; the digest of all of them. Once only.
    Md5Digest Finish();

private:
    void Run();

    Md5Context context_;  // the hashing thread's alone until Finish
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool busy_ = false;  // the thread is hashing a piece it took from the queue
    bool stopping_ = false;
    std::optional<platform::Thread> thread_;
};

}  // namespace vu
