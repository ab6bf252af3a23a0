// The HTTP client on Linux: libcurl, driven through a multi handle so that Disconnect from
// another thread wakes the transfer at once (curl_multi_wakeup) instead of waiting for the next
// progress callback. One easy handle and one multi handle (holding the connection cache) per
// client; redirects are followed here, not by curl, so that onRedirect sees each location first
// and one that leaves https is refused.
// The same loop that waits for Disconnect ends a transfer that makes no progress for too long.

#include "platform/http_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/http_progress.h"
#include "platform/http_url.h"
#include "platform/multipart_body.h"

namespace vu::platform {
namespace {

// Up to 15 redirects are followed per Get; a 16th location raises a protocol HttpError before
// onRedirect sees it.
constexpr int kMaxRedirects = 15;
// Socket error numbers put into HttpError; each message text repeats its number.
constexpr std::uint32_t kSocketAborted = 10053;
constexpr std::uint32_t kSocketRefused = 10061;
constexpr std::uint32_t kSocketNetUnreachable = 10051;
constexpr std::uint32_t kSocketHostUnreachable = 10065;
// A body that is not handed on (a redirect's, an error status's) is read up to this size so that
// the connection can serve the next request; a longer one is dropped with the connection.
constexpr std::size_t kSkippedBodyLimit = 65536;
constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; RaVuviraZut)";

void GlobalInit() {
    static std::once_flag once;
    // curl_global_init must run once before any handle is used, so call_once runs it only on the
    // first client's construction.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Strips trailing CR, LF, space and tab but only leading space and tab, since header lines from
// curl end in CRLF.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    // Compares only the prefix's length and ignores case, because HTTP header names are
    // case-insensitive.
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// What one request/response exchange collects from curl's callbacks.
struct Exchange {
    bool follow = true;
    std::string statusLine;
    int status = 0;
    std::int64_t contentLength = -1;
    std::string location;
    std::string contentRange;
    bool headersDone = false;
    bool deliver = false;  // the body goes to the caller (not a redirect or error body)
    // These pointers are to the caller's objects, which outlive the exchange; a null pointer means
    // none is given.
    const std::function<void(const char*, std::size_t)>* body = nullptr;
    HttpProgress* progress = nullptr;
    const std::function<void(const HttpResponseHead&)>* onResponse = nullptr;
    std::exception_ptr failure;  // raised by the caller's body function
    const std::atomic<bool>* abort = nullptr;
    // Set at construction, so the stall timer starts when the exchange is made, before any byte
    // moves.
    std::uint64_t lastProgress = HttpProgress::SteadyMilliseconds();  // a byte sent or received
    curl_off_t uploaded = 0;
    std::size_t skipped = 0;          // bytes of a body not handed on
    bool skippedBodyDropped = false;  // that body outgrew kSkippedBodyLimit and was cut off
};

// curl calls this once per header line, including the status line of each interim or redirect
// response. A new status line resets everything collected for the previous response.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::size_t length = size * count;
    exchange.lastProgress = HttpProgress::SteadyMilliseconds();
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        exchange.statusLine = Trim(line);
        exchange.status = 0;
        const auto space = exchange.statusLine.find(' ');
        // "HTTP/1.1 404 Not Found" gives 404, and a status line with no space leaves 0.
        if (space != std::string::npos) exchange.status = std::atoi(exchange.statusLine.c_str() + space + 1);
        exchange.contentLength = -1;
        exchange.location.clear();
        exchange.contentRange.clear();
        exchange.headersDone = false;
        exchange.deliver = false;
    } else if (line == "\r\n" || line == "\n") {
        // A 1xx response such as 100 Continue is followed by the real response, so its blank line
        // does not end the headers.
        if (exchange.status >= 100 && exchange.status < 200) return length;  // interim answer
        exchange.headersDone = true;
        // A redirect status without a Location header is delivered like any other status below
        // 400.
        const bool redirect = exchange.follow && IsRedirectStatus(exchange.status) && !exchange.location.empty();
        // A status of 400 or above is not delivered: its body is skipped, and Perform raises a
        // status error.
        exchange.deliver = exchange.status < 400 && !redirect;
        if (exchange.deliver) {
            try {
                if (exchange.onResponse && *exchange.onResponse)
                    (*exchange.onResponse)(HttpResponseHead{exchange.status, exchange.contentRange});
            } catch (...) {
                exchange.failure = std::current_exception();
                return 0;  // ends the transfer; the failure is raised once curl returns
            }
            // Progress starts with the announced length, or -1 when no Content-Length came.
            if (exchange.progress) exchange.progress->Start(exchange.contentLength);
        }
    } else if (StartsWithNoCase(line, "Content-Length:")) {
        // 15 is the length of "Content-Length:"; a value that is not a number gives 0 through
        // atoll.
        exchange.contentLength = std::atoll(Trim(line.substr(15)).c_str());
    } else if (StartsWithNoCase(line, "Location:")) {
        exchange.location = Trim(line.substr(9));
    } else if (StartsWithNoCase(line, "Content-Range:")) {
        exchange.contentRange = Trim(line.substr(14));
    }
    return length;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto& exchange = *static_cast<Exchange*>(context);
    const std::size_t length = size * count;
    // Returning less than length makes curl end the transfer with a write error.
    if (exchange.abort && exchange.abort->load()) return 0;
    exchange.lastProgress = HttpProgress::SteadyMilliseconds();
    if (!exchange.deliver) {
        exchange.skipped += length;
        // For a 70000-byte redirect body, chunks pass until the running total exceeds 65536; then
        // the transfer ends and the connection is not kept.
        if (exchange.skipped <= kSkippedBodyLimit) return length;
        exchange.skippedBodyDropped = true;
        return 0;  // ends the transfer; its status and headers are all that is used
    }
    try {
        if (exchange.body && *exchange.body) (*exchange.body)(data, length);
        // Progress counts a chunk only after the body function has accepted it.
        if (exchange.progress) exchange.progress->Add(length);
    } catch (...) {
        exchange.failure = std::current_exception();
        return 0;
    }
    return length;
}

// Tracks upload progress only, since OnBody already refreshes lastProgress for downloads. A
// nonzero return makes curl abort the transfer.
int OnTransferInfo(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto& exchange = *static_cast<Exchange*>(context);
    if (uploaded != exchange.uploaded) {
        exchange.uploaded = uploaded;
        exchange.lastProgress = HttpProgress::SteadyMilliseconds();
    }
    return exchange.abort && exchange.abort->load() ? 1 : 0;
}

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(const HttpTimeouts& timeouts) : timeouts_(timeouts) { GlobalInit(); }
    ~CurlHttpClient() override { DropHandles(); }

    void SetFollowRedirects(bool follow) override { follow_ = follow; }

    // Each loop turn is one request. A redirect loops with the resolved URL and a fresh Exchange
    // and HttpProgress, so headers and progress start over.
    void Get(const HttpGetRequest& request, const HttpEvents& events,
             const std::function<void(const char*, std::size_t)>& body) override {
        Busy busy(*this);
        // The request's port applies only to the first URL; redirect targets are used as resolved.
        std::string url = ApplyDefaultPort(request.url, request.port);
        for (int redirects = 0;; ++redirects) {
            HttpProgress progress(events.onWork);
            Exchange exchange;
            exchange.follow = follow_;
            exchange.body = &body;
            exchange.progress = &progress;
            exchange.onResponse = &events.onResponse;
            curl_slist* headers = nullptr;
            for (const auto& [name, value] : request.headers) {
                // "Name;" sends a header with an empty value ("Name:" would remove it).
                const std::string line = value.empty() ? name + ";" : name + ": " + value;
                headers = curl_slist_append(headers, line.c_str());
            }
            // The open-ended range "N-" asks for everything from byte N, so 1000 gives "1000-"; a
            // rangeStart of 0 sends no Range header.
            const std::string range = std::to_string(request.rangeStart) + "-";
            Perform(url, exchange, [&](CURL* easy) {
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
                curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
                if (request.rangeStart != 0) curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
            }, [&] { curl_slist_free_all(headers); });
            // headersDone confirms a final header block arrived. follow_ is read through the
            // exchange's copy, so a change made during the request does not affect it.
            if (exchange.headersDone && exchange.follow && IsRedirectStatus(exchange.status) &&
                !exchange.location.empty()) {
                std::string location = ResolveHttpLocation(url, exchange.location);
                if (redirects + 1 > kMaxRedirects)
                    throw HttpError(HttpFailure::Protocol, 0, 0,
                                    "Too many redirects (more than " + std::to_string(kMaxRedirects) + ")");
                // The count check comes first; then onRedirect sees the location before
                // CheckRedirect, so the caller hears of a move even when it is refused.
                if (events.onRedirect) events.onRedirect(location);
                CheckRedirect(url, location);
                url = location;
                continue;
            }
            // Only a response that was delivered reaches here, because status errors throw inside
            // Perform.
            progress.Finish();
            return;
        }
    }

    std::string PostMultipart(const std::string& url, const std::vector<MultipartPart>& parts) override {
        Busy busy(*this);
        // The body is built by the portable code rather than curl_mime, so that both builds send
        // exactly the same parts (curl_mime adds a content type of its own to file parts).
        const MultipartBody multipart = BuildMultipartBody(parts);
        std::string response;
        const std::function<void(const char*, std::size_t)> collect = [&](const char* data, std::size_t size) {
            response.append(data, size);
        };
        Exchange exchange;
        // Post responses are never followed: a redirect status below 400 is returned together with
        // its body.
        exchange.follow = false;
        exchange.body = &collect;
        curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + multipart.ContentType()).c_str());
        // "Expect:" with no value removes curl's Expect: 100-continue header, so the body is sent
        // without waiting for an interim answer.
        headers = curl_slist_append(headers, "Expect:");
        Perform(url, exchange, [&](CURL* easy) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            // POSTFIELDS points into multipart.body, which must stay alive until Perform returns;
            // as a local it does.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, multipart.body.data());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(multipart.body.size()));
        }, [&] { curl_slist_free_all(headers); });
        return response;
    }

    // May be called from another thread. When idle it only marks the handles to be dropped at the
    // next request. When busy it also sets abort_ and wakes the poll in Perform, so the loop
    // notices at once.
    void Disconnect() override {
        std::lock_guard<std::mutex> lock(mutex_);
        drop_ = true;
        kept_ = false;
        if (busy_) {
            abort_ = true;
            if (multi_) curl_multi_wakeup(multi_);
        }
    }

    // kept_ is true when the last request ended in a state where curl may reuse its connection.
    bool Connected() const override { return busy_ || kept_; }

private:
    // Marks the client busy for one request; sets up the handles under the mutex.
    class Busy {
    public:
        // Throws before busy_ is set, so a failed handle creation leaves the client idle.
        explicit Busy(CurlHttpClient& client) : client_(client) {
            std::lock_guard<std::mutex> lock(client_.mutex_);
            if (client_.drop_) {
                // A Disconnect since the last request discards the multi handle and its connection
                // cache, so the next request connects afresh.
                client_.DropHandles();
                client_.drop_ = false;
            }
            if (!client_.multi_) client_.multi_ = curl_multi_init();
            if (!client_.easy_) client_.easy_ = curl_easy_init();
            if (!client_.multi_ || !client_.easy_)
                throw HttpError(HttpFailure::Protocol, 0, 0, "Cannot create a libcurl handle");
            client_.abort_ = false;
            client_.busy_ = true;
        }
        // abort_ is cleared so that an abort aimed at this request does not end the next one.
        ~Busy() {
            std::lock_guard<std::mutex> lock(client_.mutex_);
            client_.busy_ = false;
            client_.abort_ = false;
        }

    private:
        CurlHttpClient& client_;
    };

    // Runs under mutex_ from Busy, or from the destructor.
    void DropHandles() {
        if (multi_) curl_multi_cleanup(multi_);
        if (easy_) curl_easy_cleanup(easy_);
        multi_ = nullptr;
        easy_ = nullptr;
        kept_ = false;
    }

    template <typename Setup, typename Cleanup>
    void Perform(const std::string& url, Exchange& exchange, Setup setup, Cleanup cleanup) {
        // Guard runs the caller's cleanup on every exit from Perform, the throws below included.
        struct Guard {
            Cleanup& cleanup;
            ~Guard() { cleanup(); }
        } guard{cleanup};
        CURL* easy = easy_;
        char errorText[CURL_ERROR_SIZE] = {};
        // Points the callbacks at the client's abort flag, which Disconnect sets.
        exchange.abort = &abort_;
        // The reset clears options left by the previous request, while the handle keeps its live
        // connections and caches.
        curl_easy_reset(easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // NOSIGNAL keeps curl from using signals, which is needed when requests run on several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // curl must not follow redirects itself, because Get follows them so it can check each
        // one.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Only http and https are allowed, for the first URL as for any other.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 65536L);
        // curl writes a detailed message here, which ThrowCurlError prefers over the generic text.
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
        // Progress callbacks are off by default; enabling them lets OnTransferInfo see aborts and
        // uploads.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Only the connect phase has a curl timeout; the whole transfer is bounded by the
        // no-progress check in the loop below.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMilliseconds));
        setup(easy);

        curl_multi_add_handle(multi_, easy);
        CURLcode result = CURLE_OK;
        bool done = false;
        bool aborted = false;
        bool stalled = false;
        while (!done) {
            int running = 0;
            const CURLMcode code = curl_multi_perform(multi_, &running);
            if (code != CURLM_OK) {
                curl_multi_remove_handle(multi_, easy);
                throw HttpError(HttpFailure::Protocol, 0, 0, std::string("libcurl: ") + curl_multi_strerror(code));
            }
            int left = 0;
            // All queued messages are drained, and only a DONE message for this client's easy
            // handle ends the loop.
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done) break;
            if (abort_) {
                aborted = true;
                break;
            }
            // Waits at most 100 ms for socket activity, and curl_multi_wakeup from Disconnect ends
            // the wait early. The 100 ms also bounds how late a stall is noticed.
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
            if (abort_) {
                aborted = true;
                break;
            }
            // With noProgressMilliseconds at 30000 and the last byte 30050 ms ago, the loop ends
            // as stalled.
            if (HttpProgress::SteadyMilliseconds() - exchange.lastProgress >= timeouts_.noProgressMilliseconds) {
                stalled = true;
                break;
            }
        }
        long osErrno = 0;
        // The OS error lets ThrowCurlError tell a refused connect from one that timed out or found
        // no route.
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        curl_multi_remove_handle(multi_, easy);

        // The checks run in this order: a caller's exception wins, then abort, stall, curl error,
        // and finally the HTTP status.
        if (exchange.failure) {
            kept_ = false;
            std::rethrow_exception(exchange.failure);
        }
        // A curl failure while abort_ is set is also reported as the abort, since the abort
        // callback caused it.
        if (aborted || (result != CURLE_OK && abort_)) {
            kept_ = false;
            throw HttpError(HttpFailure::Socket, kSocketAborted, 0,
                            "Socket Error # 10053 Software caused connection abort (disconnected)");
        }
        if (stalled) {
            kept_ = false;
            throw HttpError(HttpFailure::Socket, kSocketTimedOut, 0,
                            "Socket Error # 10060 Connection timed out - no data for " +
                                std::to_string(timeouts_.noProgressMilliseconds) + " ms [" + url + "]");
        }
        // A write error caused by dropping an oversized skipped body is not a failure, because the
        // status and headers are complete; only the connection is given up.
        if (exchange.skippedBodyDropped && result == CURLE_WRITE_ERROR) {
            kept_ = false;
            result = CURLE_OK;
        }
        if (result != CURLE_OK) {
            kept_ = false;
            ThrowCurlError(result, static_cast<int>(osErrno), errorText, url);
        }
        // The status line, for example "HTTP/1.1 404 Not Found", becomes the error message.
        if (exchange.status >= 400)
            throw HttpError(HttpFailure::Status, 0, exchange.status, exchange.statusLine);
        // Only a body read to its end leaves the connection reusable.
        if (!exchange.skippedBodyDropped) kept_ = true;
    }

    // Maps curl codes to the socket-style failures HttpError reports; any code not listed becomes
    // a protocol failure with curl's text.
    [[noreturn]] static void ThrowCurlError(CURLcode result, int osErrno, const char* errorText,
                                            const std::string& url) {
        std::string detail = errorText && *errorText ? errorText : curl_easy_strerror(result);
        detail += " (curl " + std::to_string(static_cast<int>(result)) + ")";
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw HttpError(HttpFailure::HostNotFound, kSocketHostNotFound, 0,
                            "Socket Error # 11001 Host not found: " + ParseHttpUrl(url).host + " - " + detail);
        case CURLE_COULDNT_CONNECT: {
            std::uint32_t code = kSocketRefused;
            std::string text = "Connection refused";
            // The comma operators set both code and text, so osErrno ETIMEDOUT gives
            // kSocketTimedOut with "Connection timed out".
            if (osErrno == ETIMEDOUT) code = kSocketTimedOut, text = "Connection timed out";
            else if (osErrno == ENETUNREACH) code = kSocketNetUnreachable, text = "Network is unreachable";
            else if (osErrno == EHOSTUNREACH) code = kSocketHostUnreachable, text = "No route to host";
            throw HttpError(HttpFailure::Socket, code, 0,
                            "Socket Error # " + std::to_string(code) + " " + text + " - " + detail);
        }
        case CURLE_OPERATION_TIMEDOUT:
            throw HttpError(HttpFailure::Socket, kSocketTimedOut, 0, "Socket Error # 10060 Connection timed out - " + detail);
        case CURLE_PARTIAL_FILE:
            throw HttpError(HttpFailure::Socket, kSocketAborted, 0,
                            "Socket Error # 10053 Connection closed before the whole body arrived - " + detail);
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            // A reset or broken pipe is its own failure kind; other send and receive errors count
            // as an abort.
            if (osErrno == ECONNRESET || osErrno == EPIPE)
                throw HttpError(HttpFailure::ConnectionReset, kSocketConnectionReset, 0,
                                "Socket Error # 10054 Connection reset by peer - " + detail);
            throw HttpError(HttpFailure::Socket, kSocketAborted, 0,
                            "Socket Error # 10053 Software caused connection abort - " + detail);
        default:
            throw HttpError(HttpFailure::Protocol, 0, 0, detail);
        }
    }

    const HttpTimeouts timeouts_;
    // Guards handle creation and dropping against Disconnect from another thread; the transfer
    // itself runs without it.
    std::mutex mutex_;
    CURLM* multi_ = nullptr;
    CURL* easy_ = nullptr;
    // Set by Disconnect and acted on by the next Busy.
    bool drop_ = false;
    // Atomic because both Disconnect's thread and the request thread read and write these flags.
    std::atomic<bool> follow_{true};
    std::atomic<bool> abort_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> kept_{false};
};

}  // namespace

// Each call makes an independent client with its own handles and connection cache.
std::unique_ptr<HttpClient> HttpClient::Create(const HttpTimeouts& timeouts) {
    return std::make_unique<CurlHttpClient>(timeouts);
}

}  // namespace vu::platform
