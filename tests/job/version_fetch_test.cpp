// The version list worker with a scripted HTTP client and a real dispatcher window pumped by the
// test's thread: the address it asks for, the saved file, the catalogue it publishes to, its
// failures and the one notification it ends with.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "helpers/fake_http_client.h"
#include "helpers/temp_folder.h"
#include "host/dll_main_form.h"
#include "job/ver_thread.h"
#include "job/version_catalogue.h"
#include "platform/file_system.h"
#include "platform/thread.h"
#include "support/diagnostic_log.h"

namespace vu {
namespace {

// Holds the calling thread as well, so a test can check that the notification was delivered on its
// own thread.
struct Seen {
    std::int32_t kind, code, value;
    std::string text;
    std::int32_t context;
    std::uint64_t thread;
};

// Global because the callback is a plain function pointer; SetUp empties it for each test.
std::vector<Seen> g_seen;

std::int32_t VU_CALL Record(std::int32_t kind, std::int32_t code, std::int32_t value,
                            const char* text, std::int32_t context) {
    g_seen.push_back({kind, code, value, text ? text : "(null)", context,
                      platform::CurrentThreadId()});
    return 0;
}

// A version list worker that tells the test when the window has freed it.
class ObservedVerThread : public TVerThread {
public:
    // The flag is shared, so it outlives the worker and can still be read after the window has
    // deleted it.
    ObservedVerThread(HttpClientFactory factory, std::shared_ptr<std::atomic<bool>> freed)
        : TVerThread(std::move(factory)), freed_(std::move(freed)) {}
    ~ObservedVerThread() override { *freed_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> freed_;
};

// The diagnostic log sits beside the host executable; SetUp and TearDown delete it so each test
// reads only its own lines.
std::string DiagnosticLogPath() { return HostExecutableFolder() + kDiagnosticLogName; }

class VersionFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        platform::RemoveFile(DiagnosticLogPath());
        InitializeWorkPaths(folder_ / "RaVuviraZut.dll", folder_ / "host.exe");
        // Clears any list published by an earlier test, so a query answers only from what this
        // test saved or fetched.
        ResetVersionCatalogue();
        window_ = std::make_unique<TDllMainForm>();
    }

    void TearDown() override {
        // The window goes before the catalogue is reset, so no notification is dispatched after
        // the reset.
        window_.reset();
        ResetVersionCatalogue();
        platform::RemoveFile(DiagnosticLogPath());
    }

    // Starts a worker the way VuGetVersion does; the flag is set when the window has freed it.
    std::shared_ptr<std::atomic<bool>> Start(const std::string& listUrl, bool withCallback) {
        UpdateRequest request{};
        std::memcpy(request.ListUrl, listUrl.data(), listUrl.size());
        // Context 9 is what ExpectOneEnd looks for, proving the request's context is carried back
        // to the callback.
        request.Context = 9;
        request.Callback = withCallback ? &Record : nullptr;
        auto freed = std::make_shared<std::atomic<bool>>(false);
        auto worker = std::make_unique<ObservedVerThread>(script_->Factory(), freed);
        worker->TakeRequest(request);
        worker->Resume();
        // Ownership is let go here: the window deletes the worker, and the destructor of
        // ObservedVerThread then sets the flag.
        worker.release();
        return freed;
    }

    // Pumps the window on this thread, running `between` after each pass, until every worker
    // was freed.
    void PumpUntilFreed(const std::vector<std::shared_ptr<std::atomic<bool>>>& freed,
                        const std::function<void()>& between = {}) {
        const auto allFreed = [&] {
            return std::all_of(freed.begin(), freed.end(), [](const auto& f) { return f->load(); });
        };
        const std::uint32_t start = platform::TickCount();
        // Unsigned subtraction keeps the 20-second limit right even when the tick count wraps
        // between start and now.
        while (!allFreed() && platform::TickCount() - start < 20000) {
            // Notifications are dispatched on the test's thread, which is why Seen.thread can
            // equal CurrentThreadId.
            window_->DispatchPending();
            if (between) between();
            // The 1 ms pause keeps the loop from spinning while workers are still transferring.
            platform::SleepMilliseconds(1);
        }
        ASSERT_TRUE(allFreed()) << "a worker was not freed";
    }

    void Fetch(const std::string& listUrl, bool withCallback = true) {
        PumpUntilFreed({Start(listUrl, withCallback)});
    }

    static std::int32_t Query(const std::string& product, const std::string& version) {
        VersionQuery query{};
        std::memcpy(query.ProductName, product.data(), product.size());
        std::memcpy(query.CurrentVersion, version.data(), version.size());
        return CheckVersion(query);
    }

    void ExpectOneEnd(std::int32_t code, const std::string& text) {
        // Exactly one notification is expected, with value 0, the request's context and this
        // thread; the kind and code are compared as given.
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].kind, 0x10000000);
        EXPECT_EQ(g_seen[0].code, code);
        EXPECT_EQ(g_seen[0].value, 0);
        EXPECT_EQ(g_seen[0].text, text);
        EXPECT_EQ(g_seen[0].context, 9);
        EXPECT_EQ(g_seen[0].thread, platform::CurrentThreadId());
    }

    // vlt.tmp in the work folder is where the worker saves the fetched list and what its success
    // notification names.
    std::string ListPath() const { return WorkDir() + "vlt.tmp"; }

    test::TempFolder folder_;
    std::shared_ptr<test::HttpScript> script_ = test::HttpScript::Make();
    std::unique_ptr<TDllMainForm> window_;
};

// The number after "?id=" at the end of the address, or -1 when the address has no such end.
long RequestId(const std::string& address, const std::string& listUrl) {
    const std::string prefix = listUrl + "?id=";
    // rfind with position 0 only matches at the start, so this is a prefix test.
    if (address.rfind(prefix, 0) != 0) return -1;
    const std::string digits = address.substr(prefix.size());
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::stol(digits);
}

TEST_F(VersionFetchTest, SavesTheListWithCrLfAndPublishesIt) {
    // The served text mixes "\n", "\r\n" and a lone "\r"; the saved file must end every line,
    // including the last, with "\r\n".
    script_->Add({"[P]\nVersion=1\r\n1=a|b|c\r-1=x", {}, {}});
    // The address uses backslashes and port 8081; the request must still carry the id suffix and
    // port 8081.
    const std::string listUrl = "http://lists.test:8081\\lists\\ver.txt";
    Fetch(listUrl);

    ExpectOneEnd(0, ListPath());
    EXPECT_EQ(test::ReadFileBytes(ListPath()), "[P]\r\nVersion=1\r\n1=a|b|c\r\n-1=x\r\n");
    const auto gets = script_->Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_GE(RequestId(gets[0].request.url, listUrl), 0) << gets[0].request.url;
    EXPECT_EQ(gets[0].request.port, 8081) << "the port of the list's folder";
    EXPECT_EQ(Query("P", "1"), VU_CHECK_UP_TO_DATE);
    // The list names version 1, so querying "1" is up to date and "2" differs and reports an
    // update.
    EXPECT_EQ(Query("P", "2"), VU_CHECK_UPDATE_FOUND);
}

TEST_F(VersionFetchTest, IdIsAppendedEvenAfterAQuery) {
    script_->Add({"[P]\r\n", {}, {}});
    // The address already ends in a query, yet the id still follows as "?id=" rather than "&id=",
    // and the port falls back to 80.
    const std::string listUrl = "http://lists.test/ver.php?product=p";
    Fetch(listUrl);
    ExpectOneEnd(0, ListPath());
    const auto gets = script_->Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_GE(RequestId(gets[0].request.url, listUrl), 0) << gets[0].request.url;
    EXPECT_EQ(gets[0].request.port, 80);
}

TEST_F(VersionFetchTest, FailedTransferKeepsTheCatalogue) {
    const std::string earlier = folder_ / "earlier.txt";
    SaveVersionList(earlier, "[P]\r\nVersion=5\r\n");
    // Three 404 responses are queued, and exactly three GETs are expected: the worker tries three
    // times and then gives up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        script_->Add({"", test::StatusFailure(404, "HTTP/1.1 404 Not Found"), {}});
    }
    Fetch("http://lists.test/ver.txt");

    ExpectOneEnd(0x0E000101, "Download VerList Fail");
    EXPECT_EQ(script_->Gets().size(), 3u);
    // A failed transfer writes no list file, and the catalogue keeps the earlier list saved above.
    EXPECT_FALSE(platform::FileExists(ListPath()));
    EXPECT_EQ(Query("P", "5"), VU_CHECK_UP_TO_DATE) << "the earlier list still answers";
    // Only the job log is kept, with the transfer's failure lines.
    const std::string jobLog = test::ReadFileBytes(WorkDir() + "freshline.log");
    EXPECT_NE(jobLog.find("[GetVerlist Err]"), std::string::npos) << jobLog;
    EXPECT_FALSE(platform::FileExists(WorkDir() + "freshline.err"));
}

TEST_F(VersionFetchTest, ListThatCannotBeSavedIsReportedAndLogged) {
    const std::string earlier = folder_ / "earlier.txt";
    SaveVersionList(earlier, "[P]\r\nVersion=5\r\n");
    // With a folder in its place the file cannot be written, which must produce the save-failure
    // code, not a transfer failure.
    ASSERT_TRUE(platform::MakeFolders(ListPath()));  // a folder where the file should go
    script_->Add({"[P]\r\nVersion=6\r\n", {}, {}});
    Fetch("http://lists.test/ver.txt");

    ExpectOneEnd(0x0E000102, "Version cannot Save");
    EXPECT_EQ(Query("P", "5"), VU_CHECK_UP_TO_DATE) << "the earlier list still answers";
    const std::string jobLog = test::ReadFileBytes(WorkDir() + "freshline.log");
    // The failure is logged in both the job log and the diagnostic log beside the host executable.
    EXPECT_NE(jobLog.find("]\tSave VerList error: "), std::string::npos) << jobLog;
    const std::string diagnostic = test::ReadFileBytes(DiagnosticLogPath());
    EXPECT_NE(diagnostic.find("Save VerList error: "), std::string::npos) << diagnostic;
}

TEST_F(VersionFetchTest, WithoutCallbackTheHostHearsNothingAndTheWorkerIsFreed) {
    script_->Add({"[P]\r\nVersion=1\r\n", {}, {}});
    // Without a callback nothing is recorded, yet PumpUntilFreed still has to see the worker
    // freed, and the list is still published.
    Fetch("http://lists.test/ver.txt", false);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(Query("P", "1"), VU_CHECK_UP_TO_DATE);
}

TEST_F(VersionFetchTest, FetchesAtOnceLeaveOneWholeListThatAnswers) {
    constexpr int kFetches = 6;
    for (int i = 0; i < kFetches; ++i) {
        // Each queued response carries a different version, so the one left on disk shows which
        // worker saved last.
        script_->Add({"[P]\r\nVersion=" + std::to_string(i) + "\r\n", {}, {}});
    }
    std::vector<std::shared_ptr<std::atomic<bool>>> freed;
    for (int i = 0; i < kFetches; ++i) freed.push_back(Start("http://lists.test/ver.txt", true));
    // Meanwhile the host keeps asking: no list yet, or a whole one (0 equal, any other newer).
    std::vector<std::int32_t> unexpected;
    PumpUntilFreed(freed, [&] {
        // Queried between dispatch passes while workers may be saving; any result outside the
        // three allowed is collected and fails the test afterwards.
        const std::int32_t result = Query("P", "0");
        if (result != VU_CHECK_NO_LIST && result != VU_CHECK_UP_TO_DATE &&
            result != VU_CHECK_NO_ENTRY) {
            unexpected.push_back(result);
        }
    });
    EXPECT_TRUE(unexpected.empty());

    // Each of the six workers must report exactly once, each with code 0.
    ASSERT_EQ(g_seen.size(), static_cast<std::size_t>(kFetches));
    for (const auto& seen : g_seen) EXPECT_EQ(seen.code, 0) << seen.text;
    // The last one to save won: its list is on disk and answers.
    int answering = -1;
    // Exactly one version may answer up to date, and the file on disk must hold that same version.
    for (int i = 0; i < kFetches; ++i) {
        if (Query("P", std::to_string(i)) == VU_CHECK_UP_TO_DATE) {
            EXPECT_EQ(answering, -1) << "two lists answer";
            answering = i;
        }
    }
    ASSERT_NE(answering, -1);
    EXPECT_EQ(test::ReadFileBytes(ListPath()),
              "[P]\r\nVersion=" + std::to_string(answering) + "\r\n");
}

}  // namespace
}  // namespace vu
