#pragma once
// The base of every worker: HTTP transfers with the retry policy, the in-memory job and error
// logs, the current error code, and the saving and reporting of the logs at the worker's end.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "platform/stream.h"
#include "support/md5.h"
#include "support/thread_base.h"
#include "transfer/size_caps.h"

namespace vu {

using HttpClientFactory = std::function<std::unique_ptr<platform::HttpClient>()>;

// What a stream transfer has to deliver for an attempt to count as done.
struct StreamExpectation {
    // The complete stream's size: a body that would take the stream past it, or that ends short
    // of it, fails the attempt. -1: unknown.
    std::int64_t size = -1;
    // The MD5 (hexadecimal, either case) of the complete stream from byte 0: a body that ends
    // with another digest fails the attempt, and the next one starts from byte 0. Empty: none.
    std::string digest;
    // The digest state of the stream's bytes before the start position, when the caller has it;
    // otherwise they are read and hashed here, once.
    std::optional<Md5Context> prefix;
};

class TCustomDownloadThread : public TThread {
public:
    using RedirectEvent = std::function<void(std::string& location)>;
    using WorkEvent = std::function<void(std::int64_t bytesSoFar, std::int64_t contentLength)>;

    // Created suspended. An empty factory means the platform's HTTP client; tests pass their own.
    explicit TCustomDownloadThread(HttpClientFactory clientFactory = {});
    ~TCustomDownloadThread() override;

    // Transfers (worker thread only).
    void SetTransferEvents(RedirectEvent redirectHandler, WorkEvent workHandler);
    void SetErrorCode(std::int32_t code) { ErrorCode = code; }
    // The body of a list or a version file. One longer than the text body cap is refused once
    // the cap is passed, without reading the rest, and without a further attempt.
    void HttpGetText(const std::string& url, const std::string& retryUrl, const std::string& label,
                     bool& success, std::string& body);
    // Writes the body into the stream from startPosition, asking for the range from there when
    // it is not 0; a server that answers with the whole resource instead has it written from 0.
    // A partial answer whose range starts elsewhere fails the attempt unwritten, and the next
    // attempt starts from 0. The stream is never truncated.
    bool HttpGetStream(const std::string& url, const std::string& retryUrl,
                       const std::string& label, platform::Stream& stream,
                       std::int64_t startPosition, const StreamExpectation& expected = {});
    // Where the body of the current stream attempt is written from: its start position, or 0
    // once the server has answered a range request with the whole resource.
    std::int64_t TransferRangeStart() const { return transferRangeStart_; }
    // Where the body of the last stream attempt ended.
    std::int64_t TransferEnd() const { return transferEnd_; }
    // True when the last stream attempt delivered a whole body whose digest was not the expected.
    bool TransferDigestMismatched() const { return transferDigestMismatched_; }
    // The address the last successful transfer was redirected to at the end; empty when it was
    // not redirected. Redirects of failed attempts do not count.
    const std::string& TransferRedirectedTo() const { return transferRedirectedTo_; }

    // Before the thread starts: the caps it applies (tests lower them).
    void SetSizeCaps(const SizeCaps& caps) { Caps = caps; }

    // In-memory logs. A text longer than the log text cap is cut with a marker.
    void AddJobLogLine(const std::string& text);
    void AddErrorLogLine(const std::string& text, std::uint8_t kind);
    void AddErrorLine(const std::string& text, std::int32_t code);
    void AddCurrentErrorLine(const std::string& text);
    const std::vector<std::string>& JobLog() const { return jobLog_; }
    const std::vector<std::string>& ErrorLog() const { return errorLog_; }

    // Log files and the error report, at the worker's start and end.
    void WriteErrorLogHeader(const std::string& productName, const std::string& productVersion);
    void SaveJobLog(const std::string& path);
    void SaveErrorLog(const std::string& path);
    static void DeleteLogFile(const std::string& path);
    // A file larger than 5,242,880 bytes is copied to its name + ".bk" (replacing the backup)
    // and deleted; a smaller one is left alone.
    static void RollLogFile(const std::string& path);
    // Sends at most the report cap's bytes of the file: a longer one is cut with a marker line.
    void UploadErrorLog(const std::string& path, const std::string& productName,
                        const std::string& reportUrl, const std::string& version,
                        const std::string& series);

    // From any thread: AbortFlag := -1, then a connected client (the worker's, and the error
    // report's while it is sent) is disconnected so that a transfer in progress fails at once.
    void AbortTransfers() noexcept;

    std::int32_t CurrentErrorCode() const { return ErrorCode; }
    bool Aborted() const noexcept { return AbortFlag.load() != 0; }

protected:
    void CreateHttpClient();  // replaces Http with a new client, redirect following on
    void FreeHttpClient() noexcept;
    void RecreateHttpClient(bool followRedirects);

    RedirectEvent RedirectHandler;
    WorkEvent WorkHandler;
    std::atomic<std::int32_t> AbortFlag{0};
    std::string MacAddress;
    std::int32_t ErrorCode = 0;
    std::int32_t RetryCount = 3;
    std::int32_t Port = 80;
    std::int32_t RetryPort = 80;
    SizeCaps Caps;

private:
    // One attempt of a transfer: performs the GET on the client; raises on failure.
    using Attempt = std::function<void(platform::HttpClient& client,
                                       const platform::HttpGetRequest& request,
                                       const platform::HttpEvents& events)>;
    static constexpr std::uint8_t kErrorLogTimedLine = 0;
    static constexpr std::uint8_t kErrorLogHeaderLine = 1;

    // Makes a client AbortTransfers reaches for as long as it lives (the error report's).
    class StoppableClient {
    public:
        StoppableClient(TCustomDownloadThread& worker, platform::HttpClient& client);
        ~StoppableClient();
        StoppableClient(const StoppableClient&) = delete;
        StoppableClient& operator=(const StoppableClient&) = delete;

    private:
        TCustomDownloadThread& worker_;
    };

    std::unique_ptr<platform::HttpClient> NewHttpClient() const;
    // The retry loop both transfers share; true when an attempt completed and no stop came.
    bool RunAttempts(const std::string& url, const std::string& retryUrl,
                     const std::string& label, const char* messageSeparator,
                     const Attempt& attempt);
    // After a failed attempt: a fresh client after a reset or a failed name look-up, a
    // disconnect after other socket failures, nothing after an error status.
    void RecoverClient(const std::exception& failure);

    HttpClientFactory clientFactory_;
    std::vector<std::string> jobLog_;
    std::vector<std::string> errorLog_;
    std::int64_t transferRangeStart_ = 0;
    std::int64_t transferEnd_ = 0;
    bool transferDigestMismatched_ = false;
    std::string transferRedirectedTo_;
    // Guards the Http and reportHttp_ pointers between the worker (which replaces them) and
    // AbortTransfers.
    mutable std::mutex httpLock_;
    std::unique_ptr<platform::HttpClient> Http;
    platform::HttpClient* reportHttp_ = nullptr;  // the error report's client while it is sent
};

}  // namespace vu
