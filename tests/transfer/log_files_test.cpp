/*
 * Tests how the worker's job and error logs reach disk, and the line helpers they rely on.
 * SplitLines accepts CR LF, CR or LF breaks, and JoinLines ends every line with CR LF. A save
 * appends to an existing file after rewriting its line ends, and a job log file over 5,242,880
 * bytes is first rolled aside to a ".bk" copy, while the error log never rolls. Read-only files
 * are cleared before being written or deleted, and two workers saving the same file at once lose
 * no lines.
 */
#include <gtest/gtest.h>

#include <thread>

#include "test_worker.h"
#include "transfer/log_text.h"

namespace vu {
namespace {

using test::HttpScript;
using test::TestWorker;

// Log text of exactly `size` bytes: lines of 98 characters and CR LF, the last one shorter.
std::string LogContentOfSize(std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() + 100 <= size) text += std::string(98, 'o') + "\r\n";
    // The last line takes the remainder; for size 250, two 100-byte lines leave 50, so 48 'o' and
    // CR LF are added.
    if (text.size() < size) text += std::string(size - text.size() - 2, 'o') + "\r\n";
    return text;
}

class LogFilesTest : public ::testing::Test {
protected:
    void SetUp() override { test::RemoveDiagnosticLog(); }
    void TearDown() override { test::RemoveDiagnosticLog(); }

    std::shared_ptr<HttpScript> script = HttpScript::Make();
    TestWorker worker{script->Factory()};
    test::TempFolder folder;
    const std::string logPath = folder / "freshline.log";
    const std::string errPath = folder / "freshline.err";
};

TEST(LogTextTest, LinesSplitAtEveryKindOfBreakAndAreWrittenWithCrLf) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\n\r\nb\r\r", {"a", "", "b", ""}},
        {"\r\n", {""}},
    };
    // Empty text gives no lines, and a single trailing break adds no empty line. A bare "\r\n"
    // still gives one empty line, and in "a\n\r\nb\r\r" the LF and the CR LF each end a line.
    for (const auto& [text, lines] : cases) EXPECT_EQ(SplitLines(text), lines) << text;
    // A line holding its own break is split, so "two\nthree" becomes two lines, and the last line
    // also ends with CR LF.
    EXPECT_EQ(JoinLines({"one", "", "two\nthree"}), "one\r\n\r\ntwo\r\nthree\r\n");
}

TEST_F(LogFilesTest, AnEmptyJobLogWritesNoFile) {
    // With nothing logged, neither save creates a file.
    worker.SaveJobLog(logPath);
    worker.SaveErrorLog(errPath);
    EXPECT_FALSE(platform::FileExists(logPath));
    EXPECT_FALSE(platform::FileExists(errPath));
}

TEST_F(LogFilesTest, SavedLogsAreAppendedToExistingFilesWithCrLfEnds) {
    test::WriteFileBytes(logPath, "old one\nold two\rold three");
    worker.AddJobLogLine("new");
    worker.AddJobLogLine("message\nwith a second line");
    worker.SaveJobLog(logPath);
    // The old text comes back with CR LF ends, including one added after its unbroken last line. A
    // message with an embedded break is stamped only on its first line.
    const auto lines = SplitLines(test::ReadFileBytes(logPath));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{"old one", "old two", "old three"}));
    EXPECT_EQ(test::SplitStamp(lines[3]).text, "new");
    EXPECT_EQ(test::SplitStamp(lines[4]).text, "message");
    EXPECT_EQ(lines[5], "with a second line");
    const std::string bytes = test::ReadFileBytes(logPath);
    const std::string start = "old one\r\nold two\r\nold three\r\n[";
    const std::string end = "]\tmessage\r\nwith a second line\r\n";
    EXPECT_EQ(bytes.substr(0, start.size()), start);
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
    // A small file is appended to with no backup made.
    EXPECT_FALSE(platform::FileExists(logPath + ".bk"));
}

TEST_F(LogFilesTest, TheErrorLogIsSavedWithItsHeaderAndAppendedWithoutRoll) {
    worker.WriteErrorLogHeader("Product", "1.0");
    worker.SetErrorCode(3);
    worker.AddCurrentErrorLine("failure");
    worker.SaveErrorLog(errPath);
    const std::string first = test::ReadFileBytes(errPath);
    auto lines = SplitLines(first);
    // Six header lines plus the current error line, stamped and carrying code 3 right-aligned.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "#\t" + std::string(41, '#'));
    EXPECT_EQ(test::SplitStamp(lines[6]).text, "   3\tfailure");

    // A file left from an earlier save is appended to, whatever its size.
    const std::string big = LogContentOfSize(6'000'000);
    test::WriteFileBytes(errPath, big);
    worker.SaveErrorLog(errPath);
    // The second save appends the same bytes as the first, so saving does not clear the in-memory
    // error log.
    EXPECT_EQ(test::ReadFileBytes(errPath), big + first);
    // Unlike a job log, 6,000,000 bytes triggers no backup here.
    EXPECT_FALSE(platform::FileExists(errPath + ".bk"));
}

// A job log file's size decides whether a save appends or rolls it aside first; RollLogFile
// deletes it only after the same roll. A log larger than 5,242,880 bytes is rolled whatever its
// size, replacing an earlier backup.
struct RollCase {
    std::size_t size;
    bool rolled;
};

TEST_F(LogFilesTest, AFileLargerThanTheRollSizeIsRolledAsideWhateverItsSize) {
    const std::vector<RollCase> cases{
        {100, false}, {5'242'880, false}, {5'242'881, true}, {10'485'760, true}, {20'000'000, true},
    };
    worker.AddJobLogLine("this job");
    // Saving does not clear the job log, so every case appends this same text.
    const std::string newLines = JoinLines(worker.JobLog());
    const std::string earlierBackup = "an earlier backup\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string old = LogContentOfSize(c.size);
        test::WriteFileBytes(logPath + ".bk", earlierBackup);
        test::WriteFileBytes(logPath, old);
        worker.SaveJobLog(logPath);
        // Rolled: the old file replaces the earlier backup, and the log holds only the new lines.
        // Not rolled: the log gains the new lines and the backup stays. Exactly 5,242,880 bytes
        // does not roll.
        EXPECT_TRUE(test::ReadFileBytes(logPath) == (c.rolled ? newLines : old + newLines));
        EXPECT_TRUE(test::ReadFileBytes(logPath + ".bk") == (c.rolled ? old : earlierBackup));

        test::WriteFileBytes(logPath + ".bk", earlierBackup);
        test::WriteFileBytes(logPath, old);
        // Below the roll size RollLogFile leaves both files as they were; above it, the old log
        // becomes the backup and no log file remains.
        TCustomDownloadThread::RollLogFile(logPath);
        EXPECT_EQ(platform::FileExists(logPath), !c.rolled);
        EXPECT_TRUE(test::ReadFileBytes(logPath + ".bk") == (c.rolled ? old : earlierBackup));
    }
}

TEST_F(LogFilesTest, AFailedBackupNeverCostsTheOldLog) {
    const std::string old = LogContentOfSize(6'000'000);
    test::WriteFileBytes(logPath, old);
    ASSERT_TRUE(platform::MakeFolder(logPath + ".bk"));  // the copy aside cannot succeed
    worker.AddJobLogLine("this job");
    worker.SaveJobLog(logPath);
    // When the copy aside fails, the save falls back to appending, so the 6,000,000-byte log
    // survives with the new lines after it.
    EXPECT_EQ(test::ReadFileBytes(logPath), old + JoinLines(worker.JobLog()));

    TCustomDownloadThread::RollLogFile(logPath);
    // RollLogFile likewise keeps the log when it cannot back it up.
    EXPECT_TRUE(platform::FileExists(logPath));
}

TEST_F(LogFilesTest, AReadOnlyLogIsClearedAndSaved) {
    test::WriteFileBytes(logPath, "earlier\r\n");
    ASSERT_TRUE(platform::WriteAttributes(logPath, platform::kAttributeReadOnly));
    worker.AddJobLogLine("now");
    worker.SaveJobLog(logPath);
    const auto lines = SplitLines(test::ReadFileBytes(logPath));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_EQ(test::SplitStamp(lines[1]).text, "now");
    // The save clears the read-only attribute and leaves it cleared afterwards.
    EXPECT_EQ(platform::ReadAttributes(logPath).value_or(0) & platform::kAttributeReadOnly, 0u);
}

TEST_F(LogFilesTest, DeletingALogFileRemovesEvenAReadOnlyOneAndIgnoresAMissingOne) {
    test::WriteFileBytes(errPath, "#\theader\r\n");
    ASSERT_TRUE(platform::WriteAttributes(errPath, platform::kAttributeReadOnly));
    TCustomDownloadThread::DeleteLogFile(errPath);
    EXPECT_FALSE(platform::FileExists(errPath));
    // Deleting the now-missing file again must not throw.
    EXPECT_NO_THROW(TCustomDownloadThread::DeleteLogFile(errPath));
}

// A job and a version-list worker ending together both save "freshline.log": no save may be
// lost to the other's read-append-write.
TEST_F(LogFilesTest, WorkersSavingTheSameLogAtOnceLoseNoLines) {
    constexpr int kSaves = 25;
    auto otherScript = HttpScript::Make();
    TestWorker other(otherScript->Factory());
    worker.AddJobLogLine("job line");
    other.AddJobLogLine("version list line");
    auto saveRepeatedly = [this](TestWorker& saver) {
        for (int i = 0; i < kSaves; ++i) saver.SaveJobLog(logPath);
    };
    std::thread first(saveRepeatedly, std::ref(worker));
    std::thread second(saveRepeatedly, std::ref(other));
    first.join();
    second.join();
    const auto texts = test::TextsOf(SplitLines(test::ReadFileBytes(logPath)));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "job line"), kSaves);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "version list line"), kSaves);
    // The total count also rules out torn or duplicated lines, not only lost ones.
    EXPECT_EQ(texts.size(), 2u * kSaves);
}

}  // namespace
}  // namespace vu
