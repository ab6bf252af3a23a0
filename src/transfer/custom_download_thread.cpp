/*
 * Implements the worker base's HTTP transfers, the lifetime of its client and its in-memory logs.
 * HttpGetText and HttpGetStream each wrap their GET in an Attempt closure and hand it to
 * RunAttempts. RunAttempts tries the first URL and port, then the retry ones, logs each failure
 * and calls RecoverClient to keep, disconnect or replace the client. AbortTransfers may run on
 * other threads, so it reaches the Http and reportHttp_ pointers only under httpLock_; only the
 * worker replaces Http. Stream transfers record their range start, end and digest outcome in
 * members that the caller reads after the call.
 */
#include "transfer/custom_download_thread.h"

#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/date_time.h"
#include "platform/thread.h"
#include "support/background_md5.h"
#include "support/diagnostic_log.h"
#include "support/mac_address.h"
#include "transfer/log_text.h"
#include "text/ascii.h"

namespace vu {
namespace {

constexpr std::uint32_t kPauseAfterFailedAttemptMs = 50;
constexpr int kPartialContent = 206;

// Sent with every attempt: the no-cache pair asks caches for a fresh answer, and keep-alive keeps
// the connection open for the next request.
std::vector<std::pair<std::string, std::string>> RequestHeaders() {
    return {{"Cache-control", "no-cache"}, {"Pragma", "no-cache"}, {"Connection", "keep-alive"}};
}

// The bracketed local date and time and a tab: the form of every job log line and every timed
// error log line.
std::string TimeStamped(const std::string& text) {
    return "[" + platform::LocalDateTimeText() + "]\t" + text;
}

// A body longer than its cap: the server would send the same again, so no further attempt is
// made.
class BodyOverCap : public std::runtime_error {
public:
    explicit BodyOverCap(std::size_t cap)
        : std::runtime_error("The answer is longer than " + std::to_string(cap) +
                             " bytes, the cap on a list or version file") {}
};

// The first byte a Content-Range value ("bytes <first>-<last>/<size>") names; -1 when it names
// none.
std::int64_t RangeStartOf(std::string_view contentRange) {
    constexpr std::string_view kUnit = "bytes ";
    if (!StartsWithIgnoringAsciiCase(contentRange, kUnit)) return -1;
    std::int64_t first = 0;
    std::size_t index = kUnit.size();
    const std::size_t digitsStart = index;
    // The largest value that can still take one more digit without passing the int64 maximum. A
    // longer number gives -1 instead of overflowing.
    constexpr std::int64_t kMaxBeforeDigit = (std::numeric_limits<std::int64_t>::max() - 9) / 10;
    for (; index < contentRange.size() && contentRange[index] >= '0' && contentRange[index] <= '9';
         ++index) {
        if (first > kMaxBeforeDigit) return -1;
        first = first * 10 + (contentRange[index] - '0');
    }
    const bool named = index > digitsStart && index < contentRange.size() && contentRange[index] == '-';
    return named ? first : -1;
}

}  // namespace

// The factory is stored before the body runs, so CreateHttpClient already uses it and Http is set
// before the first transfer.
TCustomDownloadThread::TCustomDownloadThread(HttpClientFactory clientFactory)
    : clientFactory_(std::move(clientFactory)) {
    MacAddress = GetMacAddress();
    CreateHttpClient();
}

TCustomDownloadThread::~TCustomDownloadThread() {
    // Derived classes wait in their own destructors; this covers one that does not, before the
    // client and the logs go.
    WaitFor();
    FreeHttpClient();
}

// An empty factory falls back to the platform client. Every new client follows redirects until
// RecreateHttpClient sets otherwise.
std::unique_ptr<platform::HttpClient> TCustomDownloadThread::NewHttpClient() const {
    auto client = clientFactory_ ? clientFactory_() : platform::HttpClient::Create();
    client->SetFollowRedirects(true);
    return client;
}

void TCustomDownloadThread::CreateHttpClient() {
    // The client is built before the lock is taken, so AbortTransfers is held up only for the
    // pointer swap.
    auto client = NewHttpClient();
    std::unique_ptr<platform::HttpClient> previous;
    {
        const std::lock_guard guard(httpLock_);
        previous = std::exchange(Http, std::move(client));
    }
    // Freed outside the lock: AbortTransfers can no longer reach it.
    previous.reset();
}

void TCustomDownloadThread::FreeHttpClient() noexcept {
    // Http is left null here. If the re-creation that follows throws, it stays null until
    // RunAttempts makes a client before its next attempt.
    std::unique_ptr<platform::HttpClient> client;
    {
        const std::lock_guard guard(httpLock_);
        client = std::move(Http);
    }
    try {
        client.reset();
    } catch (...) {
        // Freeing a client never fails the worker.
    }
}

void TCustomDownloadThread::RecreateHttpClient(bool followRedirects) {
    {
        const std::lock_guard guard(httpLock_);
        // The old client is disconnected under the lock before it is freed and replaced.
        if (Http) Http->Disconnect();
    }
    FreeHttpClient();
    CreateHttpClient();
    // Only this thread replaces Http, so it can be used here without the lock.
    Http->SetFollowRedirects(followRedirects);
}

// RedirectHandler is read through this at each redirect, while WorkHandler is copied into the
// events of every attempt, so a change takes effect from the next attempt.
void TCustomDownloadThread::SetTransferEvents(RedirectEvent redirectHandler,
                                              WorkEvent workHandler) {
    RedirectHandler = std::move(redirectHandler);
    WorkHandler = std::move(workHandler);
}

void TCustomDownloadThread::AbortTransfers() noexcept {
    // Set before the lock is taken. A disconnect makes the current Get fail inside RunAttempts,
    // whose next loop check then sees the flag and stops.
    AbortFlag.exchange(-1);
    try {
        const std::lock_guard guard(httpLock_);
        if (Http && Http->Connected()) Http->Disconnect();
        if (reportHttp_ && reportHttp_->Connected()) reportHttp_->Disconnect();
    } catch (...) {
        // The flag alone still stops the next attempt.
    }
}

TCustomDownloadThread::StoppableClient::StoppableClient(TCustomDownloadThread& worker,
                                                       platform::HttpClient& client)
    : worker_(worker) {
    // Set and cleared under the lock AbortTransfers takes, so AbortTransfers stops reaching the
    // client once the guard is destroyed. Only one pointer is held: a second guard would replace
    // the first, and the first one's destructor would clear it.
    const std::lock_guard guard(worker_.httpLock_);
    worker_.reportHttp_ = &client;
}

TCustomDownloadThread::StoppableClient::~StoppableClient() {
    const std::lock_guard guard(worker_.httpLock_);
    worker_.reportHttp_ = nullptr;
}

void TCustomDownloadThread::HttpGetText(const std::string& url, const std::string& retryUrl,
                                        const std::string& label, bool& success,
                                        std::string& body) {
    body.clear();
    success = false;
    const std::size_t cap = Caps.textBodyBytes;
    const Attempt getText = [&body, cap](platform::HttpClient& client,
                                         const platform::HttpGetRequest& request,
                                         const platform::HttpEvents& events) {
        std::string received;
        client.Get(request, events, [&received, cap](const char* data, std::size_t size) {
            // Raising here breaks the transfer: the rest of the body is never read.
            if (size > cap - received.size()) throw BodyOverCap(cap);
            received.append(data, size);
        });
        // Moved in only once a Get completes, so after a failure body stays empty as cleared
        // above.
        body = std::move(received);
    };
    success = RunAttempts(url, retryUrl, label, "\t", getText);
}

bool TCustomDownloadThread::HttpGetStream(const std::string& url, const std::string& retryUrl,
                                          const std::string& label, platform::Stream& stream,
                                          std::int64_t startPosition,
                                          const StreamExpectation& expected) {
    const bool verify = !expected.digest.empty();
    // Where the next attempt writes from: the start position, until an attempt shows that the
    // bytes before it cannot be trusted.
    std::int64_t attemptStart = startPosition;
    // A copy of the caller's prefix state. Once the stream has been hashed here, later attempts
    // that start from the same position reuse it.
    std::optional<Md5Context> prefix = expected.prefix;
    transferDigestMismatched_ = false;
    const Attempt getIntoStream = [&](platform::HttpClient& client,
                                      const platform::HttpGetRequest& request,
                                      const platform::HttpEvents& events) {
        // Every attempt writes again from its start; the stream is never truncated.
        std::int64_t position = attemptStart;
        // Reset for each attempt, so the accessors describe this attempt and not an earlier failed
        // one.
        transferRangeStart_ = position;
        transferEnd_ = position;
        transferDigestMismatched_ = false;
        // The digest is computed beside the transfer, from the bytes as they are written.
        std::optional<BackgroundMd5> digest;
        if (verify) {
            // With no prefix state, the bytes already in the stream before position are read and
            // hashed once. The digest then continues from the prefix, so the final value covers
            // the stream from byte 0.
            if (position != 0 && !prefix) StreamDigest(stream, position, prefix.emplace());
            digest.emplace(position == 0 ? Md5Context() : *prefix);
        }
        stream.Seek(position);
        platform::HttpGetRequest ranged = request;
        ranged.rangeStart = position;
        platform::HttpEvents streamEvents = events;
        streamEvents.onResponse = [&](const platform::HttpResponseHead& head) {
            if (head.status == kPartialContent) {
                // A 206 whose range starts exactly at position is appended there: at position
                // 4096, "bytes 4096-8191/8192" passes and "bytes 0-8191/8192" fails.
                if (RangeStartOf(head.contentRange) == position) return;
                // Another range would splice the file: nothing is written, and the next attempt
                // fetches the whole of it.
                attemptStart = 0;
                throw std::runtime_error("The partial answer's range \"" + head.contentRange +
                                         "\" does not start at byte " + std::to_string(position));
            }
            // Appending a whole resource at the range start would splice two copies together.
            if (position != 0) {
                // The range start is reset too, so the caller sees that this attempt rewrites from
                // byte 0.
                position = 0;
                transferRangeStart_ = 0;
                stream.Seek(0);
                // The prefix no longer applies, so hashing starts again from empty.
                if (verify) digest.emplace();
            }
        };
        client.Get(ranged, streamEvents, [&](const char* data, std::size_t size) {
            // Checked before writing, as a subtraction, so a chunk that would carry the stream
            // past the expected size is never written. Expected 1000 at position 900: a 150-byte
            // chunk throws.
            if (expected.size >= 0 && static_cast<std::int64_t>(size) > expected.size - position) {
                throw std::runtime_error("The answer is longer than the expected " +
                                         std::to_string(expected.size) + " bytes");
            }
            stream.Write(data, size);
            if (digest) digest->Add(data, size);
            position += static_cast<std::int64_t>(size);
            // Updated after every chunk, so after a failure TransferEnd shows how far the stream
            // was written.
            transferEnd_ = position;
        });
        // A short body fails the attempt but leaves attemptStart as it is, so the next attempt
        // fetches again from the same start. With size -1 a short body goes unnoticed.
        if (expected.size >= 0 && position < expected.size) {
            throw std::runtime_error("The answer ends at byte " + std::to_string(position) +
                                     ", short of the expected " + std::to_string(expected.size) +
                                     " bytes");
        }
        if (!digest) return;
        const std::string actual = DigestToHex(digest->Finish());
        // Compared without regard to case, since the expected digest may be in either. After a
        // mismatch the next attempt writes from byte 0 and hashes from empty.
        if (!EqualsIgnoringAsciiCase(actual, expected.digest)) {
            attemptStart = 0;
            transferDigestMismatched_ = true;
            throw std::runtime_error("The file's MD5 " + actual + " is not the expected " +
                                     expected.digest);
        }
    };
    return RunAttempts(url, retryUrl, label, "", getIntoStream);
}

bool TCustomDownloadThread::RunAttempts(const std::string& url, const std::string& retryUrl,
                                        const std::string& label, const char* messageSeparator,
                                        const Attempt& attempt) {
    // Each call starts from the first URL and the normal port, with no redirect target recorded.
    std::string currentUrl = url;
    int currentPort = Port;
    transferRedirectedTo_.clear();
    // At most RetryCount attempts; with 0 or less none is made and the result is false.
    for (std::int32_t attemptNumber = 0; attemptNumber < RetryCount; ++attemptNumber) {
        if (AbortFlag.load() != 0) break;
        try {
            // A client lost to a failed re-creation is made again here, as part of the attempt.
            if (!Http) CreateHttpClient();
            platform::HttpGetRequest request;
            request.url = currentUrl;
            request.port = currentPort;
            request.headers = RequestHeaders();
            std::string redirectedTo;
            platform::HttpEvents events;
            events.onRedirect = [this, &redirectedTo](std::string& location) {
                if (RedirectHandler) RedirectHandler(location);
                // Each redirect overwrites the last, so the final target is kept. The handler gets
                // location by reference and may change it before it is stored.
                redirectedTo = location;
            };
            events.onWork = WorkHandler;
            attempt(*Http, request, events);
            transferRedirectedTo_ = redirectedTo;
            // An attempt that completes after an abort still returns false.
            return AbortFlag.load() == 0;
        } catch (const std::exception& failure) {
            const std::string line =
                label + "(" + currentUrl + ")" + messageSeparator + failure.what();
            // Each failure is written to the job log, the diagnostic log and the error log, the
            // last under the current error code.
            AddJobLogLine(line);
            // A failure to write the diagnostic log leaves the transfer.
            WriteDiagnosticLog(line, true);
            AddCurrentErrorLine(line);
            if (dynamic_cast<const BodyOverCap*>(&failure) != nullptr) {
                // The connection was left in the middle of a body.
                if (Http) Http->Disconnect();
                break;
            }
            // Any other failure adjusts the client, then the loop pauses, even after the last
            // attempt, before the next try.
            RecoverClient(failure);
        }
        platform::SleepMilliseconds(kPauseAfterFailedAttemptMs);
        // From the second attempt on, the retry URL and port are used: with RetryCount 3, one
        // attempt goes to url and two go to retryUrl.
        currentUrl = retryUrl;
        currentPort = RetryPort;
    }
    return false;
}

void TCustomDownloadThread::RecoverClient(const std::exception& failure) {
    const auto* httpError = dynamic_cast<const platform::HttpError*>(&failure);
    // Failures not raised by the HTTP client, such as the size, range and digest checks above,
    // leave the client as it is.
    if (httpError == nullptr) return;
    switch (httpError->Failure()) {
        case platform::HttpFailure::ConnectionReset:
        case platform::HttpFailure::HostNotFound:
            RecreateHttpClient(true);
            break;
        case platform::HttpFailure::Socket:
            // Socket codes for a reset or an unknown host get the same fresh client as the named
            // failures; any other socket error only drops the connection.
            if (httpError->SocketCode() == platform::kSocketConnectionReset ||
                httpError->SocketCode() == platform::kSocketHostNotFound) {
                RecreateHttpClient(true);
            } else if (Http) {
                Http->Disconnect();
            }
            break;
        case platform::HttpFailure::Status:
        case platform::HttpFailure::Protocol:
            break;  // the connection itself is sound
    }
}

void TCustomDownloadThread::AddJobLogLine(const std::string& text) {
    // The text is cut to the cap before the stamp is added, so the stamp itself is never cut.
    jobLog_.push_back(TimeStamped(CutToCap(text, Caps.logTextBytes)));
}

void TCustomDownloadThread::AddErrorLogLine(const std::string& text, std::uint8_t kind) {
    // Header lines start with '#' and a tab instead of a time stamp. A kind other than the two
    // constants adds nothing.
    if (kind == kErrorLogHeaderLine) {
        errorLog_.push_back("#\t" + CutToCap(text, Caps.logTextBytes));
    } else if (kind == kErrorLogTimedLine) {
        errorLog_.push_back(TimeStamped(CutToCap(text, Caps.logTextBytes)));
    }
}

void TCustomDownloadThread::AddErrorLine(const std::string& text, std::int32_t code) {
    // The code right-aligned in four characters, padded with spaces.
    char field[16];
    // The 16-byte buffer holds any int in decimal with its sign. Wider codes are printed in full:
    // 7 gives "   7", and 12345 stays "12345".
    std::snprintf(field, sizeof field, "%4d", static_cast<int>(code));
    AddErrorLogLine(std::string(field) + "\t" + text, kErrorLogTimedLine);
}

// Uses the code last set by SetErrorCode, which is 0 until one is set.
void TCustomDownloadThread::AddCurrentErrorLine(const std::string& text) {
    AddErrorLine(text, ErrorCode);
}

}  // namespace vu
