/*
 * Implements the scripted HTTP client behind HttpScript. Each client made by Factory takes the
 * next index in clients_ and shares the script, so its redirect setting, disconnects and
 * destruction land in its own record. Get and PostMultipart record each request under the script's
 * lock and then play the front scripted attempt or the post failure. The attempt itself runs
 * outside the lock, so a during hook can use the script without deadlocking, and the test reads
 * everything back through accessors that return copies under the same lock.
 */
#include "helpers/fake_http_client.h"

#include <gtest/gtest.h>

#include <atomic>

namespace vu::test {

class FakeHttpClient final : public platform::HttpClient {
public:
    FakeHttpClient(std::shared_ptr<HttpScript> script, int index)
        : script_(std::move(script)), index_(index) {}

    // The record is marked rather than removed, so the indexes of other clients stay valid and the
    // test can check that this client was freed.
    ~FakeHttpClient() override {
        const std::lock_guard guard(script_->lock_);
        script_->clients_[index_].destroyed = true;
    }

    void SetFollowRedirects(bool follow) override {
        const std::lock_guard guard(script_->lock_);
        script_->clients_[index_].followRedirects = follow;
    }

    void Get(const platform::HttpGetRequest& request, const platform::HttpEvents& events,
             const std::function<void(const char* data, std::size_t size)>& body) override {
        ScriptedAttempt attempt;
        {
            const std::lock_guard guard(script_->lock_);
            // The GET is recorded before the script is checked, so even an unscripted request
            // shows up in Gets().
            script_->gets_.push_back({index_, request});
            if (script_->attempts_.empty()) {
                ADD_FAILURE() << "unscripted GET of " << request.url;
                // An unscripted GET fails the test and also raises a protocol HttpError, so the
                // code under test sees a failure rather than an empty answer.
                throw platform::HttpError(platform::HttpFailure::Protocol, 0, 0, "unscripted");
            }
            attempt = std::move(script_->attempts_.front());
            script_->attempts_.pop_front();
        }
        connected_ = true;
        // Connected() is true only while the GET runs, and this guard clears it on every way out,
        // including the scripted failure.
        struct Disconnected {
            std::atomic<bool>& flag;
            ~Disconnected() { flag = false; }
        } const whenDone{connected_};
        if (attempt.during) attempt.during();
        // The redirect is reported only when the caller set onRedirect, and it is handed over as a
        // local copy, so nothing the handler does to it reaches the script.
        if (!attempt.redirectTo.empty() && events.onRedirect) {
            std::string location = attempt.redirectTo;
            events.onRedirect(location);
        }
        if (events.onResponse) {
            platform::HttpResponseHead head;
            // The default status is 206 when the request has a range start, otherwise 200. For
            // example, rangeStart 100 with a 50-byte body gives "bytes 100-149/150".
            head.status = attempt.status.value_or(request.rangeStart != 0 ? 206 : 200);
            const auto end = request.rangeStart + static_cast<std::int64_t>(attempt.body.size());
            if (head.status == 206) {
                head.contentRange = "bytes " + std::to_string(request.rangeStart) + "-" +
                                    std::to_string(end - 1) + "/" + std::to_string(end);
            }
            // A scripted contentRange replaces the derived one, even when the status is not 206.
            head.contentRange = attempt.contentRange.value_or(head.contentRange);
            events.onResponse(head);
        }
        // The body arrives as two calls, so the caller must join the pieces: 5 bytes come as 2
        // then 3, and an empty body gives two calls of size zero.
        const std::size_t half = attempt.body.size() / 2;
        body(attempt.body.data(), half);
        body(attempt.body.data() + half, attempt.body.size() - half);
        if (events.onWork) {
            const auto size = static_cast<std::int64_t>(attempt.body.size());
            // Progress is reported once, after the body, with the whole size as both the amount
            // done and the total.
            events.onWork(size, size);
        }
        // The failure is raised after the body and the progress report, so the caller has already
        // taken data when the error arrives.
        if (attempt.failure) throw *attempt.failure;
    }

    std::string PostMultipart(const std::string& url,
                              const std::vector<platform::MultipartPart>& parts) override {
        const std::lock_guard guard(script_->lock_);
        script_->posts_.push_back({index_, url, parts});
        // The POST is recorded even when it fails. Once FailPosts has been called, every later
        // POST fails, because postFailure_ is never cleared.
        if (script_->postFailure_) throw *script_->postFailure_;
        return "OK";
    }

    void Disconnect() override {
        const std::lock_guard guard(script_->lock_);
        ++script_->clients_[index_].disconnects;
    }

    bool Connected() const override { return connected_; }

private:
    std::shared_ptr<HttpScript> script_;
    int index_;
    std::atomic<bool> connected_{false};
};

HttpClientFactory HttpScript::Factory() {
    // The factory holds a shared_ptr to the script, as does each client it makes, so the script
    // outlives them all. shared_from_this needs the script to be owned by a shared_ptr, which the
    // private constructor and Make ensure.
    return [script = shared_from_this()]() -> std::unique_ptr<platform::HttpClient> {
        int index = 0;
        {
            const std::lock_guard guard(script->lock_);
            // The index is taken and the record appended under one lock, so clients created at the
            // same time get distinct indexes in creation order.
            index = static_cast<int>(script->clients_.size());
            script->clients_.emplace_back();
        }
        return std::make_unique<FakeHttpClient>(script, index);
    };
}

void HttpScript::Add(ScriptedAttempt attempt) {
    const std::lock_guard guard(lock_);
    attempts_.push_back(std::move(attempt));
}

void HttpScript::FailPosts(platform::HttpError failure) {
    const std::lock_guard guard(lock_);
    postFailure_ = std::move(failure);
}

std::vector<RecordedGet> HttpScript::Gets() const {
    const std::lock_guard guard(lock_);
    return gets_;
}

std::vector<RecordedPost> HttpScript::Posts() const {
    const std::lock_guard guard(lock_);
    return posts_;
}

int HttpScript::Creations() const {
    const std::lock_guard guard(lock_);
    return static_cast<int>(clients_.size());
}

int HttpScript::Disconnects(int client) const {
    const std::lock_guard guard(lock_);
    // at() throws std::out_of_range for an index that no client was created with.
    return clients_.at(client).disconnects;
}

bool HttpScript::FollowsRedirects(int client) const {
    const std::lock_guard guard(lock_);
    return clients_.at(client).followRedirects;
}

bool HttpScript::Destroyed(int client) const {
    const std::lock_guard guard(lock_);
    return clients_.at(client).destroyed;
}

// Lets a test check that every scripted attempt was used.
std::size_t HttpScript::AttemptsLeft() const {
    const std::lock_guard guard(lock_);
    return attempts_.size();
}

}  // namespace vu::test
