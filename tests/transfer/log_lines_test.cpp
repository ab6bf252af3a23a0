/*
 * Tests how the worker forms the lines it keeps in memory. Job lines get a bracketed local
 * date-time and a tab, and error lines add the code right-aligned in four characters. The kind
 * passed to AddErrorLogLine picks a '#' header line, a stamped line or nothing, and the error log
 * header is six '#' lines. The file also checks the per-line text cap and its marker, CutToCap on
 * two-byte characters of the system ANSI code page, SplitLinesUpTo's line limit, and
 * WithCrLfLineEnds. Date-times are read before and after each call, so a stamp matching either one
 * passes across a change of second.
 */
#include <gtest/gtest.h>

#include "platform/date_time.h"
#include "platform/code_page.h"
#include "test_worker.h"
#include "transfer/log_text.h"

namespace vu {
namespace {

using test::HttpScript;
using test::TestWorker;

class LogLinesTest : public ::testing::Test {
protected:
    std::shared_ptr<HttpScript> script = HttpScript::Make();
    TestWorker worker{script->Factory()};
};

TEST_F(LogLinesTest, JobLogLinesCarryTheBracketedDateTimeAndATab) {
    const std::string before = platform::LocalDateTimeText();
    worker.AddJobLogLine("Download started");
    const std::string after = platform::LocalDateTimeText();
    ASSERT_EQ(worker.JobLog().size(), 1u);
    const auto line = test::SplitStamp(worker.JobLog()[0]);
    EXPECT_TRUE(line.dateTime == before || line.dateTime == after) << worker.JobLog()[0];
    EXPECT_EQ(line.text, "Download started");
}

TEST_F(LogLinesTest, ErrorLinesRightAlignTheCodeInFourCharactersWithSpaces) {
    const std::vector<std::pair<std::int32_t, std::string>> cases{
        {0, "   0"}, {7, "   7"}, {-5, "  -5"}, {1234, "1234"}, {0x0E000002, "234881026"}};
    for (const auto& [code, field] : cases) worker.AddErrorLine("text", code);
    ASSERT_EQ(worker.ErrorLog().size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(test::SplitStamp(worker.ErrorLog()[i]).text, cases[i].second + "\ttext");
}

TEST_F(LogLinesTest, TheKindOfAnErrorLogLineDecidesItsForm) {
    worker.AddErrorLogLine("Name:Product", 1);
    worker.AddErrorLogLine("timed", 0);
    worker.AddErrorLogLine("never", 2);
    worker.AddErrorLogLine("never", 255);
    // Kind 1 gives an unstamped "#\t" line and kind 0 a stamped one; kinds 2 and 255 add nothing,
    // so only two lines remain.
    ASSERT_EQ(worker.ErrorLog().size(), 2u);
    EXPECT_EQ(worker.ErrorLog()[0], "#\tName:Product");
    const auto timed = test::SplitStamp(worker.ErrorLog()[1]);
    EXPECT_FALSE(timed.dateTime.empty());
    EXPECT_EQ(timed.text, "timed");
}

TEST_F(LogLinesTest, CurrentErrorLinesCarryTheLatestErrorCode) {
    EXPECT_EQ(worker.CurrentErrorCode(), 0);
    worker.AddCurrentErrorLine("first");
    worker.SetErrorCode(0x0E000101);
    // The current code starts at 0 and is read at each call, so SetErrorCode affects only later
    // lines.
    worker.AddCurrentErrorLine("second");
    EXPECT_EQ(test::TextsOf(worker.ErrorLog()),
              (std::vector<std::string>{"   0\tfirst", "234881281\tsecond"}));
}

TEST_F(LogLinesTest, TheErrorLogHeaderIsSixHashLinesNamingProductVersionDateAndMac) {
    worker.MacAddress = "00-0C-29-AB-CD-EF";
    const std::string before = platform::LocalDateTimeText();
    worker.WriteErrorLogHeader("Product", "2.0.1");
    const std::string after = platform::LocalDateTimeText();
    // The rule line is "#\t" and 41 '#' characters; it both opens and closes the header.
    const std::string rule = "#\t" + std::string(41, '#');
    const auto& log = worker.ErrorLog();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], rule);
    EXPECT_EQ(log[1], "#\tName:Product");
    EXPECT_EQ(log[2], "#\tVersion:2.0.1");
    EXPECT_TRUE(log[3] == "#\tDate:" + before || log[3] == "#\tDate:" + after) << log[3];
    EXPECT_EQ(log[4], "#\tMac:00-0C-29-AB-CD-EF");
    EXPECT_EQ(log[5], rule);
}

// One line's text in the logs is capped: a longer text keeps its start and ends with a marker
// naming its full size, all within the cap.
TEST_F(LogLinesTest, ATextOverTheLogCapIsCutWithAMarkerInBothLogs) {
    constexpr std::size_t kCap = SizeCaps::kLogTextBytes;
    const std::string fits(kCap, 'a');
    const std::string over = std::string(kCap, 'b') + std::string(1'000'000, 'c');
    const std::string marker = " [cut from " + std::to_string(over.size()) + " bytes]";
    // cut keeps kCap minus the marker's length of the start, so with the marker it is exactly kCap
    // bytes.
    const std::string cut = std::string(kCap - marker.size(), 'b') + marker;

    worker.AddJobLogLine(fits);
    worker.AddJobLogLine(over);
    // The header kind and the stamped kind of error line cut the text the same way.
    worker.AddErrorLogLine(over, 1);
    worker.AddErrorLogLine(over, 0);
    worker.AddErrorLine(fits, 7);

    ASSERT_EQ(worker.JobLog().size(), 2u);
    EXPECT_EQ(test::SplitStamp(worker.JobLog()[0]).text, fits);
    EXPECT_EQ(test::SplitStamp(worker.JobLog()[1]).text, cut);
    ASSERT_EQ(worker.ErrorLog().size(), 3u);
    EXPECT_EQ(worker.ErrorLog()[0], "#\t" + cut);
    EXPECT_EQ(test::SplitStamp(worker.ErrorLog()[1]).text, cut);
    // The code field counts as part of the text the line adds.
    const std::string codeMarker = " [cut from " + std::to_string(kCap + 5) + " bytes]";
    EXPECT_EQ(test::SplitStamp(worker.ErrorLog()[2]).text,
              "   7\t" + std::string(kCap - 5 - codeMarker.size(), 'a') + codeMarker);
}

TEST(CutToCapTest, NeverSplitsATwoByteCharacterNorPassesTheCap) {
    // 淺 in code page 936: a lead byte and a second byte that is a backslash elsewhere.
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\x9C\x5C";
    const std::string marker = " [cut from 200 bytes]";
    // Whether 0x9C is a lead byte depends on the system's ANSI code page, so the expected cut is
    // computed both ways.
    const bool twoByte = platform::SystemAnsiCharset().IsLeadByte('\x9C');
    // The marker is 21 bytes. 200 keeps the whole text, 21 and 5 give only part of the marker, and
    // 199, 60, 61 and 22 leave room of 178, 39, 40 and 1 bytes.
    for (const std::size_t cap : {200, 199, 60, 61, 22, 21, 5}) {
        SCOPED_TRACE(cap);
        const std::string cut = CutToCap(text, cap);
        EXPECT_LE(cut.size(), cap);
        if (cap >= text.size()) {
            EXPECT_EQ(cut, text);
            continue;
        }
        if (cap <= marker.size()) {
            // A cap too small for the marker gives the marker's start, e.g. cap 5 gives " [cut".
            EXPECT_EQ(cut, marker.substr(0, cap));
            continue;
        }
        const std::size_t room = cap - marker.size();
        // With two-byte characters, room is rounded down to whole pairs: 39 keeps 38 and 1 keeps
        // none, so no lead byte is left without its second byte.
        const std::size_t kept = twoByte ? room - room % 2 : room;
        EXPECT_EQ(cut, text.substr(0, kept) + marker);
    }
}

TEST(LogTextTest, SplittingUpToACountStopsAtTheFirstLineOverIt) {
    const std::vector<std::tuple<std::string, std::size_t, bool>> cases{
        {"a\nb\nc", 3, true}, {"a\nb\nc\n", 3, true}, {"a\nb\nc\nd", 3, false},
        {"a\nb\nc\n\n", 3, false}, {"", 0, true}, {"\r\n", 0, false},
    };
    for (const auto& [text, maxLines, fits] : cases) {
        SCOPED_TRACE(text);
        // Lines come back only when their count is at most maxLines. "a\nb\nc\n\n" holds four
        // lines, the last empty, and "\r\n" holds one, so both exceed their limits.
        const auto lines = SplitLinesUpTo(text, maxLines);
        ASSERT_EQ(lines.has_value(), fits);
        if (fits) {
            EXPECT_EQ(*lines, SplitLines(text));
        }
    }
}

TEST(LogTextTest, CrLfLineEndsAreThoseOfTheSplitAndJoinedLines) {
    for (const std::string text : {"", "a", "a\r\nb", "a\n\n", "\r\n", "a\rb\r\r\nc\n",
                                   "\n\r", "x\r"}) {
        SCOPED_TRACE(text);
        // Every break kind, including a lone trailing CR and LF followed by CR, must come out as
        // JoinLines writes it, with a final CR LF and nothing for empty text.
        EXPECT_EQ(WithCrLfLineEnds(text), JoinLines(SplitLines(text)));
    }
}

}  // namespace
}  // namespace vu
