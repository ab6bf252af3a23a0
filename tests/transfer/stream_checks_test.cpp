// What a stream transfer must deliver before an attempt counts: the expected size, a partial
// answer for the range asked for, the expected digest; and which redirect a transfer keeps.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/md5.h"
#include "test_worker.h"

namespace vu {
namespace {

using test::HttpScript;
using test::SocketFailure;
using test::StatusFailure;
using test::TestWorker;

const std::string kUrl = "http://first.example/a.bin";
const std::string kRetryUrl = "http://second.example/a.bin";
const std::string kLabel = "[DownloadFile Err]";
// A 16-byte file; the size and digest checks below expect exactly these bytes.
const std::string kFile = "0123456789ABCDEF";

// Hex MD5 of the bytes, in the form the job log's digest messages print.
std::string DigestOf(const std::string& bytes) {
    Md5Context context;
    context.Add(bytes.data(), bytes.size());
    return DigestToHex(context.Finish());
}

class StreamChecksTest : public ::testing::Test {
protected:
    void SetUp() override { test::RemoveDiagnosticLog(); }
    void TearDown() override { test::RemoveDiagnosticLog(); }

    // The range start of each GET in order, showing where each attempt resumed.
    std::vector<std::int64_t> RangeStarts() const {
        std::vector<std::int64_t> starts;
        for (const auto& get : script->Gets()) starts.push_back(get.request.rangeStart);
        return starts;
    }
    // The failure messages of the attempts, in order.
    std::vector<std::string> Failures() const {
        std::vector<std::string> messages;
        for (const auto& text : test::TextsOf(worker.JobLog())) {
            const std::size_t close = text.find(')');
            // When a text has no ')', npos + 1 wraps to 0 and the whole text is kept.
            messages.push_back(text.substr(close + 1));
        }
        return messages;
    }

    std::shared_ptr<HttpScript> script = HttpScript::Make();
    TestWorker worker{script->Factory()};
};

TEST_F(StreamChecksTest, ABodyEndingShortOfTheExpectedSizeFailsEachAttempt) {
    struct Case {
        const char* what;
        std::int64_t start;
        std::string stream;
        std::string body;
        bool fits;
    };
    // Size 16 counts from the stream's start, so start 4 with 11 body bytes ends at 15 and fails,
    // while 4 with 12 fits.
    const Case cases[] = {
        {"whole and short", 0, "", kFile.substr(0, 15), false},
        {"whole and exact", 0, "", kFile, true},
        {"resumed and short", 4, kFile.substr(0, 4), kFile.substr(4, 11), false},
        {"resumed and exact", 4, kFile.substr(0, 4), kFile.substr(4), true},
        {"nothing at all", 0, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh script and worker so that GET counts and logs do not carry over.
        script = HttpScript::Make();
        TestWorker caseWorker{script->Factory()};
        test::StringStream stream(c.stream);
        // Three identical answers are queued: a short body uses all three attempts, and a right
        // one stops after the first GET.
        for (int i = 0; i < 3; ++i) script->Add({c.body});
        EXPECT_EQ(caseWorker.HttpGetStream(kUrl, kRetryUrl, kLabel, stream, c.start,
                                           test::Expecting(16)),
                  c.fits);
        EXPECT_EQ(script->Gets().size(), c.fits ? 1u : 3u);
        if (!c.fits) {
            // The message names the byte the answer ended at, the start plus the body length, e.g.
            // 4 + 11 = 15.
            const std::string end = std::to_string(c.start + static_cast<std::int64_t>(c.body.size()));
            EXPECT_EQ(test::TextsOf(caseWorker.JobLog()).at(0),
                      kLabel + "(" + kUrl + ")The answer ends at byte " + end +
                          ", short of the expected 16 bytes");
        }
    }
}

TEST_F(StreamChecksTest, APartialAnswerCountsOnlyForTheRangeAskedFor) {
    struct Case {
        const char* what;
        std::string contentRange;
        bool accepted;
    };
    // A partial answer is accepted only if its unit is "bytes" in any case and its first byte is
    // 4. A missing header, '*', a missing end, another unit or a number past 64 bits each reject
    // it.
    const Case cases[] = {
        {"the range asked for", "bytes 4-15/16", true},
        {"the unit in capitals", "BYTES 4-15/16", true},
        {"starts before", "bytes 0-11/16", false},
        {"starts after", "bytes 5-15/16", false},
        {"no Content-Range", "", false},
        {"no first byte", "bytes */16", false},
        {"digits without end", "bytes 4", false},
        {"another unit", "items 4-15/16", false},
        {"beyond 64 bits", "bytes 99999999999999999999-1/2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script = HttpScript::Make();
        TestWorker caseWorker{script->Factory()};
        // Four good bytes, then four stale 'x' bytes that a resume at byte 4 would overwrite.
        test::StringStream stream(kFile.substr(0, 4) + "xxxx");
        std::string writtenBeforeRetry;
        // A 206 answer whose body puts WXYZ at bytes 4 to 7 and the file's tail after it, so an
        // accepted range shows in the result.
        script->Add({"WXYZ" + kFile.substr(8), std::nullopt, {}, "", 206, c.contentRange});
        // The retry asks for the whole file; what the first attempt left is seen as it starts.
        script->Add({kFile, std::nullopt, [&] { writtenBeforeRetry = stream.Bytes(); }});
        // No expected size is given, so a rejected partial answer is followed by the whole-file
        // retry, and the call still succeeds.
        EXPECT_TRUE(caseWorker.HttpGetStream(kUrl, kRetryUrl, kLabel, stream, 4));
        if (c.accepted) {
            EXPECT_EQ(script->Gets().size(), 1u);
            EXPECT_EQ(stream.Bytes(), kFile.substr(0, 4) + "WXYZ" + kFile.substr(8));
            continue;
        }
        ASSERT_EQ(script->Gets().size(), 2u);
        EXPECT_EQ(script->Gets()[0].request.rangeStart, 4);
        EXPECT_EQ(script->Gets()[1].request.rangeStart, 0) << "the retry starts afresh";
        // A rejected partial answer writes nothing: the stale bytes are still there when the retry
        // begins.
        EXPECT_EQ(writtenBeforeRetry, kFile.substr(0, 4) + "xxxx") << "nothing was written";
        EXPECT_EQ(stream.Bytes(), kFile);
        EXPECT_EQ(test::TextsOf(caseWorker.JobLog()),
                  std::vector<std::string>{kLabel + "(" + kUrl + ")The partial answer's range \"" +
                                           c.contentRange + "\" does not start at byte 4"});
    }
}

TEST_F(StreamChecksTest, AnExpectedDigestIsCheckedAsTheBytesArriveAndAMismatchStartsAfresh) {
    struct Case {
        const char* what;
        std::int64_t start;
        std::string stream;               // before the transfer
        std::optional<std::string> prefix;  // the caller's digest state of the bytes before start
        std::vector<std::string> bodies;  // one per attempt
        bool fetched;
        std::vector<std::int64_t> rangeStarts;
        bool mismatchedAtTheEnd;
    };
    const std::string wrong = "0123456789ABCDEX";
    // With start 6 and no caller state, the worker hashes the stream's first 6 bytes itself, so
    // trailing "junk" is ignored. A corrupt prefix fails the digest and forces a fetch from 0, as
    // does a resumed body that hashes wrong.
    const Case cases[] = {
        {"whole and right", 0, "", std::nullopt, {kFile}, true, {0}, false},
        {"resumed on a sound prefix, hashed here", 6, kFile.substr(0, 6) + "junk", std::nullopt,
         {kFile.substr(6)}, true, {6}, false},
        {"resumed on a sound prefix, hashed by the caller", 6, kFile.substr(0, 6), kFile.substr(0, 6),
         {kFile.substr(6)}, true, {6}, false},
        {"resumed on a corrupt prefix, then fetched whole", 6, "01234X", std::nullopt,
         {kFile.substr(6), kFile}, true, {6, 0}, false},
        {"wrong, then right", 0, "", std::nullopt, {wrong, kFile}, true, {0, 0}, false},
        {"wrong every time", 0, "", std::nullopt, {wrong, wrong, wrong}, false, {0, 0, 0}, true},
        {"resumed wrong, then right from the start", 6, kFile.substr(0, 6), std::nullopt,
         {wrong.substr(6), kFile}, true, {6, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script = HttpScript::Make();
        TestWorker caseWorker{script->Factory()};
        test::StringStream stream(c.stream);
        for (const auto& body : c.bodies) script->Add({body});
        StreamExpectation expected = test::Expecting(16, DigestOf(kFile));
        if (c.prefix) {
            // The caller's digest state stands in for hashing the stream's leading bytes, so that
            // stream holds only the prefix.
            expected.prefix.emplace();
            expected.prefix->Add(c.prefix->data(), c.prefix->size());
        }
        EXPECT_EQ(caseWorker.HttpGetStream(kUrl, kRetryUrl, kLabel, stream, c.start, expected),
                  c.fetched);
        EXPECT_EQ(RangeStarts(), c.rangeStarts);
        // The mismatch flag reflects the last attempt, so it is true only when every attempt was
        // wrong.
        EXPECT_EQ(caseWorker.TransferDigestMismatched(), c.mismatchedAtTheEnd);
        if (c.fetched) {
            // A stream may hold bytes past the file, so only its first 16 are compared.
            EXPECT_EQ(stream.Bytes().substr(0, 16), kFile);
        }
        for (const auto& line : test::TextsOf(caseWorker.JobLog())) {
            EXPECT_NE(line.find(")The file's MD5 "), std::string::npos) << line;
            EXPECT_NE(line.find(" is not the expected " + DigestOf(kFile)), std::string::npos);
        }
        // Each failed attempt logs one digest line, so there is one line per body minus the
        // successful one.
        EXPECT_EQ(caseWorker.JobLog().size(), c.bodies.size() - (c.fetched ? 1 : 0));
    }
}

TEST_F(StreamChecksTest, AWholeAnswerToARangeRequestIsVerifiedFromItsFirstByte) {
    test::StringStream stream("01234XXXXXXXXXXXXXXXXX");
    // A 200 answer to a request from byte 5 is the whole file, so it is written and hashed from
    // byte 0; -1 leaves the size unchecked.
    script->Add({kFile, std::nullopt, {}, "", 200});
    EXPECT_TRUE(worker.HttpGetStream(kUrl, kRetryUrl, kLabel, stream, 5,
                                     test::Expecting(-1, DigestOf(kFile))));
    // The range start falls to 0 and the end is 16, though the 22-byte stream keeps its last six
    // bytes.
    EXPECT_EQ(worker.TransferRangeStart(), 0);
    EXPECT_EQ(worker.TransferEnd(), 16);
    EXPECT_EQ(stream.Bytes().substr(0, 16), kFile);
}

TEST_F(StreamChecksTest, OnlyTheRedirectOfTheAttemptThatSucceededIsKept) {
    struct Case {
        const char* what;
        std::vector<test::ScriptedAttempt> attempts;
        bool success;
        std::string redirectedTo;
    };
    const auto failed = StatusFailure(404, "HTTP/1.1 404 Not Found");
    // A redirect seen on a failed attempt is dropped once a later attempt succeeds. With two
    // redirects, only the successful attempt's is kept, and none is kept when every attempt fails.
    const std::vector<Case> cases = {
        {"none", {{"list"}}, true, ""},
        {"the delivering one", {{"list", std::nullopt, {}, "http://mirror/list"}}, true,
         "http://mirror/list"},
        {"a failed attempt's", {{"", failed, {}, "http://mirror/list"}, {"list"}}, true, ""},
        {"the last of two",
         {{"", failed, {}, "http://one/list"}, {"list", std::nullopt, {}, "http://two/list"}},
         true, "http://two/list"},
        {"every attempt failed",
         {{"", failed, {}, "http://mirror/list"},
          {"", failed, {}, "http://mirror/list"},
          {"", failed, {}, "http://mirror/list"}},
         false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        script = HttpScript::Make();
        TestWorker caseWorker{script->Factory()};
        for (const auto& attempt : c.attempts) script->Add(attempt);
        // success starts opposite to the expected result, so the call must set it either way.
        bool success = !c.success;
        std::string body;
        caseWorker.HttpGetText(kUrl, kRetryUrl, "[GetPlist Err]", success, body);
        EXPECT_EQ(success, c.success);
        EXPECT_EQ(caseWorker.TransferRedirectedTo(), c.redirectedTo);
    }
}

}  // namespace
}  // namespace vu
