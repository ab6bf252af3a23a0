// The worker's transfers and the error report through the platform HTTP client, against the
// loopback test server (tests/server/test_server.py).

#include <gtest/gtest.h>

#include "helpers/temp_folder.h"
#include "helpers/test_server.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "transfer/custom_download_thread.h"
#include "transfer/log_text.h"

namespace vu {
namespace {

using test::GeneratedBytes;
using test::TestServer;

// The tests share one server instance, and each test gives its paths unique names so the server's
// request logs never mix.
const TestServer& Server() { return TestServer::Instance(); }

// A worker on the platform's own client, never started.
class Worker : public TCustomDownloadThread {
public:
    ~Worker() override { WaitFor(); }

protected:
    // Execute does nothing, so the tests call the transfer methods directly on their own thread.
    void Execute() override {}
};

// Log lines start with a stamp closed by "]\t". This returns the text after the first "]\t", or
// the whole line when there is none. Example: "[stamp]\tX" gives "X".
std::string TextAfterStamp(const std::string& line) {
    const std::size_t tab = line.find("]\t");
    return tab == std::string::npos ? line : line.substr(tab + 2);
}

class TransferHttpTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveDiagnosticLog(); }
    void TearDown() override { RemoveDiagnosticLog(); }
    static void RemoveDiagnosticLog() {
        // The worker writes its diagnostic file into the host executable's folder under
        // kDiagnosticLogName, so the file is removed there before and after each test.
        platform::RemoveFile(HostExecutableFolder() + kDiagnosticLogName);
    }
    static std::vector<std::string> DiagnosticLines() {
        return SplitLines(test::ReadFileBytes(HostExecutableFolder() + kDiagnosticLogName));
    }

    Worker worker;
    test::TempFolder folder;
};

TEST_F(TransferHttpTest, AResetFirstAttemptIsLoggedAndTheRetryFetchesTheWholeBody) {
    // The test server reads the fault from the path: here the first request is broken, and the
    // retry at SecondUrl delivers all 200000 generated bytes.
    const std::string path =
        "/fault/reset=3000,times=1/_gen/200000/" + TestServer::UniqueName("retry");
    worker.SetErrorCode(0x0E000102);
    bool success = false;
    std::string body;
    worker.HttpGetText(Server().Url(path), Server().SecondUrl(path), "[GetPlist Err]", success,
                       body);

    EXPECT_TRUE(success);
    EXPECT_EQ(body, GeneratedBytes(0, 200000));
    ASSERT_EQ(worker.JobLog().size(), 1u);
    const std::string line = TextAfterStamp(worker.JobLog()[0]);
    // rfind with position 0 tests for a prefix: the line must start with the label, the first URL
    // and a tab, while the message text depends on the platform.
    EXPECT_EQ(line.rfind("[GetPlist Err](" + Server().Url(path) + ")\t", 0), 0u) << line;
    EXPECT_EQ(DiagnosticLines(), std::vector<std::string>{line});
    ASSERT_EQ(worker.ErrorLog().size(), 1u);
    // The error code set above appears in decimal before the line.
    EXPECT_EQ(TextAfterStamp(worker.ErrorLog()[0]), "234881282\t" + line);

    const auto requests = Server().Log(path);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Cache-control"), "no-cache");
    EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
    // A text fetch starts at byte 0, so it sends no Range header.
    EXPECT_FALSE(requests[0].HasHeader("Range"));
}

// A list body of 10 MB, announced or not: the transfer stops reading once the cap is passed
// and makes no further attempt. (Wine's WinINet, closing a request whose length it knows, still
// reads on what arrives at once, to keep the connection; that costs time, not memory, so the body
// is not made larger.)
TEST_F(TransferHttpTest, ATextBodyOverItsCapIsNeverReadBeyondIt) {
    SizeCaps caps;
    caps.textBodyBytes = 65'536;
    worker.SetSizeCaps(caps);
    // One run where the server announces the length and one where it does not; each path is
    // unique, so each run has its own request log.
    for (const std::string faults : {"", "/fault/nolength=1"}) {
        SCOPED_TRACE(faults);
        const std::string path = faults + "/_gen/10000000/" + TestServer::UniqueName("hugelist");
        bool success = true;
        std::string body = "stale";
        worker.HttpGetText(Server().Url(path), Server().SecondUrl(path), "[GetPlist Err]", success,
                           body);
        EXPECT_FALSE(success);
        // The over-cap body is discarded, not truncated.
        EXPECT_EQ(body, "");
        ASSERT_FALSE(worker.JobLog().empty());
        EXPECT_EQ(TextAfterStamp(worker.JobLog().back()),
                  "[GetPlist Err](" + Server().Url(path) +
                      ")\tThe answer is longer than 65536 bytes, the cap on a list or version file");
        // A single request shows that no second attempt was made.
        EXPECT_EQ(Server().Log(path).size(), 1u);
    }
    // The worker's client still serves the next transfer.
    const std::string next = "/_gen/1000/" + TestServer::UniqueName("nextlist");
    bool success = false;
    std::string body;
    // After two abandoned bodies, the same worker still fetches a small list whole.
    worker.HttpGetText(Server().Url(next), Server().SecondUrl(next), "[GetPlist Err]", success, body);
    EXPECT_TRUE(success);
    EXPECT_EQ(body, GeneratedBytes(0, 1000));
}

TEST_F(TransferHttpTest, AStreamTransferAsksForTheRestAndWritesItAfterTheStart) {
    const std::string path = "/_gen/5000/" + TestServer::UniqueName("stream");
    const std::string filePath = folder / "part.temp";
    // The file already holds the first 1000 bytes, and the server must supply the rest.
    test::WriteFileBytes(filePath, GeneratedBytes(0, 1000));
    {
        auto file = platform::File::Open(filePath, platform::FileAccess::ReadWrite,
                                         platform::FileShare::Read,
                                         platform::FileCreation::OpenExisting);
        EXPECT_TRUE(worker.HttpGetStream(Server().Url(path), Server().Url(path),
                                         "[DownloadFile Err]", file, 1000));
    }
    EXPECT_EQ(test::ReadFileBytes(filePath), GeneratedBytes(0, 5000));
    const auto requests = Server().Log(path);
    ASSERT_EQ(requests.size(), 1u);
    // The request asks only for the bytes from 1000 on, and the reply is written after them.
    EXPECT_EQ(requests[0].Header("Range"), "bytes=1000-");
    EXPECT_TRUE(worker.JobLog().empty());
}

TEST_F(TransferHttpTest, TheErrorReportArrivesWithTheFileAndItsFieldsInOrder) {
    const std::string errPath = folder / "freshline.err";
    // The report file is built through the worker itself (header, code, one line), so the upload
    // carries exactly what SaveErrorLog wrote.
    worker.WriteErrorLogHeader("RaVuviraZu", "3.2.1");
    worker.SetErrorCode(7);
    worker.AddCurrentErrorLine("[GetPlist Err](http://server/list)\tConnection refused");
    worker.SaveErrorLog(errPath);
    const std::string content = test::ReadFileBytes(errPath);

    const std::string path = "/" + TestServer::UniqueName("report") + "/report3.php";
    // The arguments are the file, the product, the URL, the version and the series, as the field
    // checks below show.
    worker.UploadErrorLog(errPath, "RaVuviraZu", Server().Url(path), "1.1.3.60", "268435456");

    EXPECT_TRUE(worker.JobLog().empty());
    const auto uploads = Server().Uploads(path);
    ASSERT_EQ(uploads.size(), 1u);
    const auto& parts = uploads[0].parts;
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].name, "ufile");
    EXPECT_EQ(parts[0].fileName, errPath);
    EXPECT_EQ(parts[0].contentType, "multipart/form-data");
    EXPECT_EQ(parts[0].data, content);
    const std::vector<std::pair<std::string, std::string>> fields{
        {"product", "RaVuviraZu"}, {"series", "268435456"}, {"version", "1.1.3.60"}};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(parts[i + 1].name, fields[i].first);
        EXPECT_EQ(parts[i + 1].data, fields[i].second);
        EXPECT_FALSE(parts[i + 1].hasFileName);
    }
    EXPECT_EQ(parts[4].name, "date");
    EXPECT_FALSE(parts[4].data.empty());
}

TEST_F(TransferHttpTest, AnEndpointAnsweringWithAnErrorIsLoggedOnceAsAFailedUpload) {
    const std::string errPath = folder / "freshline.err";
    // The line's code field is "   7", right-aligned to four characters.
    test::WriteFileBytes(errPath, "#\theader\r\n[2026-12-11 10:00:00]\t   7\tfailure\r\n");
    const std::string path =
        "/fault/status=500/" + TestServer::UniqueName("report") + "/report3.php";
    // The report is uploaded to an endpoint that answers with status 500.
    worker.UploadErrorLog(errPath, "RaVuviraZu", Server().Url(path), "1.1.3.60", "0");

    const auto lines = DiagnosticLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Updated error log Failed: ", 0), 0u) << lines[0];
    ASSERT_EQ(worker.ErrorLog().size(), 1u);
    // No error code was set, so the error-log line starts with 0, padded the same way as "   7" in
    // the file.
    EXPECT_EQ(TextAfterStamp(worker.ErrorLog()[0]), "   0\t" + lines[0]);
}

}  // namespace
}  // namespace vu
