/*
 * Pins down the retry rules of the worker's text and stream transfers by running them through a
 * scripted HTTP client instead of a network. Each test queues attempts on an HttpScript, whose
 * factory builds the worker's clients. The script records every GET with its request and the index
 * of the client that sent it, and it counts client creations, disconnects, destructions and
 * redirect settings. The tests compare those records with the worker's job log, its error log and
 * the diagnostic log file. In the cases shown, three failed attempts end a transfer, while a cap,
 * a stop or an exception that is not a standard one ends it sooner.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/system_error.h"
#include "test_worker.h"
#include "transfer/log_text.h"

namespace vu {
namespace {

using test::HttpScript;
using test::ScriptedAttempt;
using test::SocketFailure;
using test::StatusFailure;
using test::TestWorker;

// The first attempt goes to kUrl on Port, and every later attempt goes to kRetryUrl on RetryPort,
// as the refusal test checks request by request.
const std::string kUrl = "http://first.example/list.txt";
const std::string kRetryUrl = "http://second.example/list.txt";
// Every failure line starts with this label, then the URL in parentheses, then the message.
const std::string kLabel = "[GetPlist Err]";

class TransferRetryTest : public ::testing::Test {
protected:
    // The diagnostic file is removed before and after each test, so tests that expect exact lines
    // or no file at all never see lines from an earlier run.
    void SetUp() override {
        test::RemoveDiagnosticLog();
        // Distinct ports let the recorded requests show which address each attempt used.
        worker.Port = 8080;
        worker.RetryPort = 9090;
    }
    void TearDown() override { test::RemoveDiagnosticLog(); }

    // The diagnostic file holds the same failure lines as the job log, without their stamps.
    std::vector<std::string> DiagnosticLines() const {
        return SplitLines(test::ReadFileBytes(test::DiagnosticLogPath()));
    }

    // The script is declared before the worker, so it is built first and can hand the worker its
    // factory, and it outlives the worker on destruction.
    std::shared_ptr<HttpScript> script = HttpScript::Make();
    TestWorker worker{script->Factory()};
};

TEST_F(TransferRetryTest, AFirstAttemptThatSucceedsSendsTheNoCacheHeadersAndLogsNothing) {
    // An attempt is queued with its body, an optional failure (std::nullopt means the attempt
    // succeeds) and an action run during the attempt. An optional fourth field is a redirect
    // location, and a fifth is a status code.
    script->Add({"package list", std::nullopt, {}});
    bool success = false;
    // The body starts as "stale", so the test can show that a success replaces it.
    std::string body = "stale";
    worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);

    EXPECT_TRUE(success);
    EXPECT_EQ(body, "package list");
    const auto gets = script->Gets();
    ASSERT_EQ(gets.size(), 1u);
    EXPECT_EQ(gets[0].request.url, kUrl);
    EXPECT_EQ(gets[0].request.port, 8080);
    // A text fetch always asks from byte 0.
    EXPECT_EQ(gets[0].request.rangeStart, 0);
    const std::vector<std::pair<std::string, std::string>> headers{
        {"Cache-control", "no-cache"}, {"Pragma", "no-cache"}, {"Connection", "keep-alive"}};
    // The headers must match in exactly this order.
    EXPECT_EQ(gets[0].request.headers, headers);
    EXPECT_EQ(script->Creations(), 1);
    // The worker's first client, index 0, follows redirects.
    EXPECT_TRUE(script->FollowsRedirects(0));
    EXPECT_TRUE(worker.JobLog().empty());
    EXPECT_TRUE(worker.ErrorLog().empty());
    // A success creates no diagnostic file.
    EXPECT_FALSE(platform::FileExists(test::DiagnosticLogPath()));
}

TEST_F(TransferRetryTest, ThreeRefusalsAreLoggedThreeWaysAndTheLaterOnesNameTheRetryAddress) {
    for (int i = 0; i < 3; ++i) script->Add({"", SocketFailure(10061, "Connection refused"), {}});
    // The code set here appears in decimal, 234881282, followed by a tab, at the start of each
    // error-log line (0x0E000102 = 234881282).
    worker.SetErrorCode(0x0E000102);
    bool success = true;
    std::string body;
    worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);

    EXPECT_FALSE(success);
    const std::vector<std::string> expected{kLabel + "(" + kUrl + ")\tConnection refused",
                                            kLabel + "(" + kRetryUrl + ")\tConnection refused",
                                            kLabel + "(" + kRetryUrl + ")\tConnection refused"};
    EXPECT_EQ(test::TextsOf(worker.JobLog()), expected);
    EXPECT_EQ(DiagnosticLines(), expected);
    std::vector<std::string> errorLines;
    for (const auto& line : expected) errorLines.push_back("234881282\t" + line);
    EXPECT_EQ(test::TextsOf(worker.ErrorLog()), errorLines);
    // Each job-log line carries a date-time stamp, which TextsOf strips before the comparison.
    for (const auto& line : worker.JobLog()) EXPECT_FALSE(test::SplitStamp(line).dateTime.empty());

    const auto gets = script->Gets();
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[0].request.port, 8080);
    EXPECT_EQ(gets[1].request.url, kRetryUrl);
    EXPECT_EQ(gets[1].request.port, 9090);
    EXPECT_EQ(gets[2].request.url, kRetryUrl);
    EXPECT_EQ(gets[2].request.port, 9090);
    // A refusal is a socket failure other than a reset: the same client, disconnected each time.
    EXPECT_EQ(script->Creations(), 1);
    EXPECT_EQ(script->Disconnects(0), 3);
}

// How each kind of failed first attempt leaves the client for the second attempt.
struct FailureCase {
    const char* name;
    platform::HttpError failure;
    // True when the second attempt runs on a new client, index 1, after client 0 was destroyed.
    bool newClient;
    // How many times client 0 was disconnected before the second attempt.
    int disconnectsOfFirstClient;
};

// Status and protocol failures keep client 0 untouched. A reset or a host that is not found makes
// the worker disconnect client 0, destroy it and create client 1. A time-out keeps client 0 but
// disconnects it once. Example, "reset": gets[1].client is 1, Creations() is 2, Disconnects(0) is
// 1 and Destroyed(0) is true.
TEST_F(TransferRetryTest, EachKindOfFailureLeavesTheClientAsItsCauseRequires) {
    const std::vector<FailureCase> cases{
        {"404", StatusFailure(404, "HTTP/1.1 404 Not Found"), false, 0},
        {"protocol",
         platform::HttpError(platform::HttpFailure::Protocol, 0, 0, "Too many redirects"), false,
         0},
        {"reset", SocketFailure(10054, "Connection reset by peer"), true, 1},
        {"host not found", SocketFailure(11001, "Host not found"), true, 1},
        {"timed out", SocketFailure(10060, "Timed out"), false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script and worker per case shadow the fixture's, so client indices and counters
        // start again from zero.
        auto script = HttpScript::Make();
        TestWorker worker(script->Factory());
        script->Add({"", c.failure, {}});
        script->Add({"second", std::nullopt, {}});
        bool success = false;
        std::string body;
        worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);

        EXPECT_TRUE(success);
        EXPECT_EQ(body, "second");
        EXPECT_EQ(test::TextsOf(worker.JobLog()),
                  std::vector<std::string>{kLabel + "(" + kUrl + ")\t" + c.failure.what()});
        const auto gets = script->Gets();
        ASSERT_EQ(gets.size(), 2u);
        EXPECT_EQ(gets[1].request.url, kRetryUrl);
        EXPECT_EQ(gets[0].client, 0);
        EXPECT_EQ(gets[1].client, c.newClient ? 1 : 0);
        EXPECT_EQ(script->Creations(), c.newClient ? 2 : 1);
        EXPECT_EQ(script->Disconnects(0), c.disconnectsOfFirstClient);
        if (c.newClient) {
            EXPECT_TRUE(script->Destroyed(0));
            // A replacement client follows redirects again.
            EXPECT_TRUE(script->FollowsRedirects(1));
        }
    }
    test::RemoveDiagnosticLog();
}

// A list or version file body is capped: one byte over the cap fails the transfer at once, with
// a line naming the cap and no further attempt (the server would send the same again).
TEST_F(TransferRetryTest, ATextBodyOverItsCapFailsTheTransferWithoutAnotherAttempt) {
    SizeCaps caps;
    caps.textBodyBytes = 10;
    // A size of 10 equals the cap and fits, 11 is one byte over, and 4000 is far over.
    for (const std::size_t size : {10, 11, 4000}) {
        SCOPED_TRACE(size);
        auto script = HttpScript::Make();
        TestWorker worker(script->Factory());
        worker.SetSizeCaps(caps);
        script->Add({std::string(size, 'x'), std::nullopt, {}});
        script->Add({"never fetched", std::nullopt, {}});
        bool success = false;
        std::string body = "stale";
        worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);

        // Example, size 11: since 11 > 10, success is false, "stale" becomes "", the queued second
        // attempt is never fetched, one job-log line and one error-log line are written, and
        // client 0 is disconnected once.
        const bool fits = size <= caps.textBodyBytes;
        EXPECT_EQ(success, fits);
        EXPECT_EQ(body, fits ? std::string(size, 'x') : "");
        EXPECT_EQ(script->Gets().size(), 1u);
        const std::vector<std::string> failures{
            kLabel + "(" + kUrl + ")\tThe answer is longer than 10 bytes, the cap on a list or version file"};
        EXPECT_EQ(test::TextsOf(worker.JobLog()), fits ? std::vector<std::string>{} : failures);
        EXPECT_EQ(worker.ErrorLog().size(), fits ? 0u : 1u);
        // The connection was left in the middle of the body.
        EXPECT_EQ(script->Disconnects(0), fits ? 0 : 1);
    }
    test::RemoveDiagnosticLog();
}

TEST_F(TransferRetryTest, RecreatingTheClientAppliesTheRequestedRedirectSetting) {
    // Recreating the client disconnects and destroys client 0, then creates client 1 with the
    // redirect setting passed here.
    worker.RecreateHttpClient(false);
    EXPECT_EQ(script->Creations(), 2);
    EXPECT_EQ(script->Disconnects(0), 1);
    EXPECT_TRUE(script->Destroyed(0));
    EXPECT_FALSE(script->FollowsRedirects(1));
}

TEST_F(TransferRetryTest, AStopBeforeTheTransferSendsNothingAndLeavesTheBodyEmpty) {
    // The stop is made before any transfer, so no request reaches the script.
    worker.AbortTransfers();
    bool success = true;
    std::string body = "stale";
    worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);
    EXPECT_FALSE(success);
    EXPECT_EQ(body, "");

    // Seeded with "unchanged" to show that a stopped stream transfer writes nothing.
    test::StringStream stream("unchanged");
    EXPECT_FALSE(worker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, 0));
    EXPECT_EQ(stream.Bytes(), "unchanged");
    EXPECT_TRUE(script->Gets().empty());
}

TEST_F(TransferRetryTest, AStopDuringACompletedTransferMakesItFailWithoutAnotherAttempt) {
    // The action stops the worker during an attempt whose body arrives whole, yet the transfer
    // still fails and nothing is logged.
    script->Add({"whole body", std::nullopt, [this] { worker.AbortTransfers(); }});
    script->Add({"never fetched", std::nullopt, {}});
    bool success = true;
    std::string body;
    worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);

    EXPECT_FALSE(success);
    // The body received is kept even though success is false.
    EXPECT_EQ(body, "whole body");
    EXPECT_EQ(script->Gets().size(), 1u);
    // The stop broke the connection in progress.
    EXPECT_EQ(script->Disconnects(0), 1);
    EXPECT_TRUE(worker.JobLog().empty());
}

TEST_F(TransferRetryTest, AStopThatBreaksTheTransferEndsTheRetriesAfterOneLoggedFailure) {
    // Here the stop comes with a socket failure: that failure is logged once, and no retry
    // follows.
    script->Add(
        {"", SocketFailure(10053, "Connection aborted"), [this] { worker.AbortTransfers(); }});
    test::StringStream stream;
    EXPECT_FALSE(worker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, 0));
    EXPECT_EQ(script->Gets().size(), 1u);
    EXPECT_EQ(worker.JobLog().size(), 1u);
}

// The stream is left at position 17, but writing starts at the start argument, 1000, which is also
// the rangeStart asked for. The result is the 1000 'x' bytes followed by "tail".
TEST_F(TransferRetryTest, AStreamTransferWritesFromTheStartPositionAndAsksForTheRestOnly) {
    test::StringStream stream(std::string(1000, 'x'));
    stream.Seek(17);
    script->Add({"tail", std::nullopt, {}});
    EXPECT_TRUE(worker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, 1000));
    EXPECT_EQ(stream.Bytes(), std::string(1000, 'x') + "tail");
    ASSERT_EQ(script->Gets().size(), 1u);
    EXPECT_EQ(script->Gets()[0].request.rangeStart, 1000);
}

TEST_F(TransferRetryTest, AWholeResourceAnsweringARangeRequestIsWrittenFromTheStart) {
    test::StringStream stream("0123456789abcdef");
    // The fifth field makes the script answer with status 200 and the whole resource, not just the
    // range asked for.
    script->Add({"WHOLE", std::nullopt, {}, "", 200});
    EXPECT_TRUE(worker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, 11));
    EXPECT_EQ(script->Gets()[0].request.rangeStart, 11);
    // Written from 0, not spliced after the prefix; the longer old tail stays (no truncation).
    EXPECT_EQ(stream.Bytes(), "WHOLE56789abcdef");
    // After such an answer, the worker reports a range start of 0.
    EXPECT_EQ(worker.TransferRangeStart(), 0);
}

// The limit of 8 from Expecting applies to start plus body. Start 0 with 8 bytes fits, start 4
// with 4 bytes gives 8 and fits, while 9 bytes or 4 + 5 is too many. A body that is too long fails
// every attempt, so three GETs are made.
TEST_F(TransferRetryTest, ABodyBeyondTheSizeLimitFailsEachAttempt) {
    struct Case {
        std::int64_t start;
        std::string body;
        bool fits;
    };
    const Case cases[] = {{0, "12345678", true}, {0, "123456789", false}, {4, "5678", true},
                          {4, "56789", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto caseScript = HttpScript::Make();
        TestWorker caseWorker{caseScript->Factory()};
        test::StringStream stream("1234");
        for (int i = 0; i < 3; ++i) caseScript->Add({c.body, std::nullopt, {}});
        EXPECT_EQ(caseWorker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, c.start,
                                           test::Expecting(8)),
                  c.fits);
        // Even a failing attempt never lets the stream grow past the limit.
        EXPECT_LE(stream.Bytes().size(), 8u);
        EXPECT_EQ(caseScript->Gets().size(), c.fits ? 1u : 3u);
    }
}

TEST_F(TransferRetryTest, EveryStreamAttemptRewritesFromTheStartWithoutTruncating) {
    test::StringStream stream("0123456789");
    script->Add({"zzzz", SocketFailure(10054, "Connection reset by peer"), {}});
    script->Add({"ab", std::nullopt, {}});
    // The first attempt writes "zzzz" over "0123" before its reset, and the second writes "ab"
    // from 0 again, giving "abzz456789".
    EXPECT_TRUE(worker.HttpGetStream(kUrl, kRetryUrl, "[DownloadFile Err]", stream, 0));
    // The second attempt's shorter body leaves the first attempt's later bytes in place.
    EXPECT_EQ(stream.Bytes(), "abzz456789");
    const auto gets = script->Gets();
    ASSERT_EQ(gets.size(), 2u);
    EXPECT_EQ(gets[0].request.rangeStart, 0);
    EXPECT_EQ(gets[1].request.rangeStart, 0);
    // The stream transfer's failure line has no tab before the message.
    EXPECT_EQ(test::TextsOf(worker.JobLog()),
              std::vector<std::string>{"[DownloadFile Err](" + kUrl + ")Connection reset by peer"});
}

TEST_F(TransferRetryTest, TheInstalledEventsReachTheHandlersOnEveryAttempt) {
    std::vector<std::string> redirects;
    std::vector<std::int64_t> progress;
    worker.SetTransferEvents([&](std::string& location) { redirects.push_back(location); },
                             [&](std::int64_t soFar, std::int64_t) { progress.push_back(soFar); });
    script->Add({"abc", StatusFailure(500, "HTTP/1.1 500 Internal Server Error"), {}, "http://a/1"});
    script->Add({"abcdef", std::nullopt, {}, "http://b/2"});
    bool success = false;
    std::string body;
    worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body);
    EXPECT_TRUE(success);
    EXPECT_EQ(redirects, (std::vector<std::string>{"http://a/1", "http://b/2"}));
    // The failed first attempt also fires both events: 3 bytes, then 6 in the retry.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{3, 6}));
}

TEST_F(TransferRetryTest, AFailureThatIsNoStandardExceptionLeavesTheTransfer) {
    // The action throws an int during the first attempt, and the int leaves HttpGetText with no
    // retry and no log line.
    script->Add({"", std::nullopt, [] { throw 42; }});
    bool success = true;
    std::string body;
    EXPECT_THROW(worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body), int);
    EXPECT_EQ(script->Gets().size(), 1u);
    EXPECT_TRUE(worker.JobLog().empty());
}

TEST_F(TransferRetryTest, ADiagnosticLogThatCannotBeWrittenEndsTheRetries) {
    // A folder in place of the diagnostic file makes the write of the first failure line fail. The
    // SystemError leaves the transfer, so only one GET is made.
    ASSERT_TRUE(platform::MakeFolder(test::DiagnosticLogPath()));
    for (int i = 0; i < 3; ++i) script->Add({"", SocketFailure(10061, "Connection refused"), {}});
    bool success = true;
    std::string body;
    EXPECT_THROW(worker.HttpGetText(kUrl, kRetryUrl, kLabel, success, body), platform::SystemError);
    EXPECT_EQ(script->Gets().size(), 1u);
}

// A stop from another thread while the worker replaces its client must never reach a client
// being freed (the sanitizer build catches a use after free).
TEST_F(TransferRetryTest, StopsFromAnotherThreadAreSafeWhileTheClientIsReplaced) {
    std::atomic<bool> done{false};
    std::atomic<int> stops{0};
    // The stopper spins, stopping the worker over and over until the main loop ends.
    std::thread stopper([&] {
        while (!done) {
            worker.AbortTransfers();
            ++stops;
        }
    });
    int recreations = 0;
    // The loop runs until there have been at least 2000 recreations and at least 2000 stops, so
    // the two overlap many times whichever thread is faster.
    for (; recreations < 2000 || stops < 2000; ++recreations) worker.RecreateHttpClient(true);
    done = true;
    stopper.join();
    // Each recreation creates one client, and the worker created one before the loop.
    EXPECT_EQ(script->Creations(), recreations + 1);
    // The last stop still holds after all the recreations.
    EXPECT_TRUE(worker.Aborted());
}

}  // namespace
}  // namespace vu
