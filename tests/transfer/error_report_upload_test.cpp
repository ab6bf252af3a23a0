/*
 * Tests the worker's error-log upload. A log file is posted to the report URL only when it holds a
 * line that is neither a header line nor blank. The post is multipart, with the file first and
 * four text fields after it. A log over the report cap is cut to whole lines plus a size marker,
 * and a failed post is recorded in the diagnostic log, the job log and the error log. Each test
 * drives a TestWorker whose HTTP clients come from a scripted factory, so posts, client creations,
 * redirect settings and destruction can be read back from the script.
 */
#include <gtest/gtest.h>

#include "test_worker.h"
#include "transfer/log_text.h"

namespace vu {
namespace {

using test::HttpScript;
using test::TestWorker;

const std::string kReportUrl = "http://reports.example/report3.php";
// Two header lines, each starting with "#\t"; a log holding nothing but such lines counts as
// having nothing to report.
const std::string kHeader = "#\t#########################################\r\n#\tName:Product\r\n";

class ErrorReportUploadTest : public ::testing::Test {
protected:
    void SetUp() override { test::RemoveDiagnosticLog(); }
    void TearDown() override { test::RemoveDiagnosticLog(); }

    // The arguments go path, product, URL, version, series, while the assertions below show the
    // posted fields ordered product, series, version.
    void Upload() { worker.UploadErrorLog(errPath, "RaVuviraZu", kReportUrl, "1.1.3.60", "-7"); }

    // The worker is built on the script's factory, so every HTTP client it makes is recorded by
    // the script; client 0 is the worker's own.
    std::shared_ptr<HttpScript> script = HttpScript::Make();
    TestWorker worker{script->Factory()};
    test::TempFolder folder;
    const std::string errPath = folder / "freshline.err";
};

TEST_F(ErrorReportUploadTest, OnlyALogHoldingAnErrorLineIsSent) {
    // Header only, header with lines of just spaces and tabs, header with a control-character
    // line, and an empty file are not sent. A stamped error line, a line whose '#' is not its
    // first byte, or non-ASCII bytes each count as content.
    const std::vector<std::pair<std::string, bool>> cases{
        {kHeader, false},
        {kHeader + "   \t \r\n\r\n", false},
        {kHeader + "\x01\x1f \r\n", false},
        {"", false},
        {kHeader + "[2026-12-11 10:00:00]\t   7\tfailure\r\n", true},
        {kHeader + " #not a header line", true},
        {kHeader + "\xb4\xed", true},  // a line of code page 936 text
    };
    for (const auto& [content, sent] : cases) {
        SCOPED_TRACE(content);
        // The same script and worker carry across all cases, so each case counts only the posts it
        // adds.
        const auto postsBefore = script->Posts().size();
        test::WriteFileBytes(errPath, content);
        Upload();
        EXPECT_EQ(script->Posts().size(), postsBefore + (sent ? 1 : 0));
    }
    // Neither a skipped nor a successful upload adds a job log line; only a failure does, as the
    // last test shows.
    EXPECT_TRUE(worker.JobLog().empty());
}

TEST_F(ErrorReportUploadTest, AMissingFileIsNotSent) {
    Upload();
    EXPECT_TRUE(script->Posts().empty());
    // A missing file neither posts nor creates an upload client: the single creation is the
    // worker's own client.
    EXPECT_EQ(script->Creations(), 1);
}

TEST_F(ErrorReportUploadTest, TheReportCarriesTheFileAndItsFieldsInOrderOnAClientOfItsOwn) {
    const std::string content = kHeader + "[2026-12-11 10:00:00]\t   7\tfailure\r\n";
    test::WriteFileBytes(errPath, content);
    Upload();

    const auto posts = script->Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].url, kReportUrl);
    // The report goes through a fresh client that follows redirects and is destroyed after the
    // post, while client 0 survives.
    EXPECT_EQ(posts[0].client, 1);  // not the worker's own client
    EXPECT_TRUE(script->FollowsRedirects(1));
    EXPECT_TRUE(script->Destroyed(1));
    EXPECT_FALSE(script->Destroyed(0));

    const auto& parts = posts[0].parts;
    ASSERT_EQ(parts.size(), 5u);
    std::vector<std::string> names;
    for (const auto& part : parts) names.push_back(part.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ufile", "product", "series", "version", "date"}));
    EXPECT_EQ(parts[0].content, content);
    EXPECT_EQ(parts[0].fileName, errPath);
    // The file part, not the request, carries the multipart/form-data content type, and its file
    // name is the full path.
    EXPECT_EQ(parts[0].contentType, "multipart/form-data");
    EXPECT_EQ(parts[1].content, "RaVuviraZu");
    EXPECT_EQ(parts[2].content, "-7");
    EXPECT_EQ(parts[3].content, "1.1.3.60");
    // The date field is filled at upload time, so only its presence is checked.
    EXPECT_FALSE(parts[4].content.empty());
    for (std::size_t i = 1; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].fileName, "") << parts[i].name;
        EXPECT_EQ(parts[i].contentType, "") << parts[i].name;
    }
}

// The report sent never passes its cap: a longer log keeps its whole first lines, then a marker
// line naming the file's size.
TEST_F(ErrorReportUploadTest, ALogOverTheReportCapIsSentCutToWholeLinesAndAMarker) {
    constexpr std::size_t kCap = 300;
    SizeCaps caps;
    caps.reportBytes = kCap;
    worker.SetSizeCaps(caps);
    std::string errorLines;
    for (int i = 0; i < 40; ++i) errorLines += "[2026-12-11 10:00:00]\t   7\tfailure " + std::to_string(i) + "\r\n";
    const std::string big = kHeader + errorLines;
    ASSERT_GT(big.size(), kCap);
    // exact is the first kCap bytes of big and ends mid-line, yet it is still sent unchanged, so a
    // log of exactly the cap is not cut.
    const std::string exact = big.substr(0, kCap);

    for (const auto& content : {exact, big}) {
        SCOPED_TRACE(content.size());
        const auto postsBefore = script->Posts().size();
        test::WriteFileBytes(errPath, content);
        Upload();
        const auto posts = script->Posts();
        ASSERT_EQ(posts.size(), postsBefore + 1);
        const std::string& sent = posts.back().parts[0].content;
        EXPECT_LE(sent.size(), kCap);
        if (content.size() <= kCap) {
            EXPECT_EQ(sent, content);
            continue;
        }
        // The marker names the file's full size, big.size(), not the size sent.
        const std::string marker = "[report cut from " + std::to_string(big.size()) + " bytes]\r\n";
        ASSERT_GT(sent.size(), marker.size());
        const std::string kept = sent.substr(0, sent.size() - marker.size());
        EXPECT_EQ(sent.substr(kept.size()), marker);
        EXPECT_EQ(big.substr(0, kept.size()), kept);
        EXPECT_EQ(kept.substr(kept.size() - 2), "\r\n");
        // Each error line is under 50 bytes, so kept lying within 50 bytes of the room left after
        // the marker means only the trailing partial line was dropped.
        EXPECT_GT(kept.size() + 50, kCap - marker.size()) << "only the last partial line is dropped";
    }
}

TEST_F(ErrorReportUploadTest, AFailedUploadIsLoggedOnceEachWayWithCodeZero) {
    test::WriteFileBytes(errPath, kHeader + "[2026-12-11 10:00:00]\t   7\tfailure\r\n");
    script->FailPosts(test::SocketFailure(10061, "Connection refused"));
    // A nonzero code set beforehand shows that the failure line does not take the current code: it
    // is logged as 0, and the current code reads 0 afterwards.
    worker.SetErrorCode(0x0E000101);
    EXPECT_NO_THROW(Upload());

    const std::string line = "Updated error log Failed: Connection refused";
    EXPECT_EQ(SplitLines(test::ReadFileBytes(test::DiagnosticLogPath())),
              std::vector<std::string>{line});
    EXPECT_EQ(test::TextsOf(worker.JobLog()), std::vector<std::string>{line});
    EXPECT_EQ(test::TextsOf(worker.ErrorLog()), std::vector<std::string>{"   0\t" + line});
    EXPECT_EQ(worker.CurrentErrorCode(), 0);
    // The upload's own client is destroyed even when its post fails.
    EXPECT_TRUE(script->Destroyed(1));
}

}  // namespace
}  // namespace vu
