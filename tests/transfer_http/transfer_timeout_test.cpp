// The worker's transfers and its error report against servers that stop talking: time-outs
// end each attempt as a failed one, and a stop ends a stalled report upload.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "helpers/temp_folder.h"
#include "helpers/test_server.h"
#include "transfer/custom_download_thread.h"

namespace vu {
namespace {

using test::TestServer;

const TestServer& Server() { return TestServer::Instance(); }

constexpr auto kGenerousWait = std::chrono::seconds(60);

// A worker whose clients have the given time-outs, never started.
class Worker : public TCustomDownloadThread {
public:
    explicit Worker(const platform::HttpTimeouts& timeouts)
        : TCustomDownloadThread([timeouts] { return platform::HttpClient::Create(timeouts); }) {}
    ~Worker() override { WaitFor(); }

protected:
    void Execute() override {}
};

// Waits for the call, failing the test when it is still running after kGenerousWait (it is
// waited for all the same: the test server gives up on a silent connection in the end).
template <typename Result>
Result WaitBounded(std::future<Result>& running, const char* what) {
    if (running.wait_for(kGenerousWait) != std::future_status::ready)
        ADD_FAILURE() << what << " was still running after " << kGenerousWait.count() << " s";
    return running.get();
}

// Wine's WinINet finishes a wait for the answer's headers even after its handles were closed
// (Windows cancels it); there only the time-outs end that wait.
bool ClosingBreaksAWaitForTheAnswer() {
#ifdef _WIN32
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
#else
    return true;
#endif
}

class TransferTimeoutTest : public ::testing::Test {
protected:
    test::TempFolder folder;
};

TEST_F(TransferTimeoutTest, EveryAttemptAtASilentServerFailsAsTimedOutAndIsRetried) {
    Worker worker(platform::HttpTimeouts{5000, 1000});
    const std::string path = "/fault/hang=1/list/" + TestServer::UniqueName("silentlist");
    auto running = std::async(std::launch::async, [&] {
        bool success = true;
        std::string body;
        worker.HttpGetText(Server().Url(path), Server().SecondUrl(path), "[GetPlist Err]", success, body);
        return success;
    });
    EXPECT_FALSE(WaitBounded(running, "the list fetch"));
    ASSERT_EQ(worker.JobLog().size(), 3u);
    for (const auto& line : worker.JobLog()) EXPECT_NE(line.find("10060"), std::string::npos) << line;
    EXPECT_EQ(Server().Log(path).size(), 3u);
}

TEST_F(TransferTimeoutTest, AStopEndsAnErrorReportUploadThatIsNeverAnswered) {
    if (!ClosingBreaksAWaitForTheAnswer()) GTEST_SKIP() << "Wine's WinINet cannot break a wait for the answer";
    // Time-outs far beyond the wait: only the stop can end this upload in time.
    Worker worker(platform::HttpTimeouts{600'000, 600'000});
    const std::string errPath = folder / "freshline.err";
    test::WriteFileBytes(errPath, "#\theader\r\n[2026-12-11 10:00:00]\t   7\tfailure\r\n");
    const std::string path = "/fault/hang=1/" + TestServer::UniqueName("silentreport") + "/report3.php";
    auto running = std::async(std::launch::async, [&] {
        worker.UploadErrorLog(errPath, "RaVuviraZu", Server().Url(path), "1.1.3.60", "0");
    });
    const auto giveUp = std::chrono::steady_clock::now() + kGenerousWait;
    while (Server().Uploads(path).empty() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(Server().Uploads(path).size(), 1u);

    worker.AbortTransfers();
    WaitBounded(running, "the upload");
    ASSERT_FALSE(worker.JobLog().empty());
    EXPECT_EQ(worker.JobLog().back().find("Updated error log Failed: "), worker.JobLog().back().find("]\t") + 2)
        << worker.JobLog().back();
}

TEST_F(TransferTimeoutTest, NoReportIsSentOnceTheWorkerWasStopped) {
    Worker worker(platform::HttpTimeouts{});
    const std::string errPath = folder / "freshline.err";
    test::WriteFileBytes(errPath, "#\theader\r\n[2026-12-11 10:00:00]\t   7\tfailure\r\n");
    const std::string path = "/" + TestServer::UniqueName("stoppedreport") + "/report3.php";
    worker.AbortTransfers();
    worker.UploadErrorLog(errPath, "RaVuviraZu", Server().Url(path), "1.1.3.60", "0");
    EXPECT_TRUE(Server().Uploads(path).empty());
}

}  // namespace
}  // namespace vu
