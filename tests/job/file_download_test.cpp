// The download stage with a scripted HTTP client: addresses, temporary files, resume from the
// range record, skip by digest, failures, stops, and the progress handler's arithmetic, range
// record, speed and limiter on a driven clock.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "helpers/links.h"
#include "job/stage_harness.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "support/ne_ini_file.h"

namespace vu {
namespace {

using test::DigestOf;
using test::Notice;
using test::ScriptedAttempt;

// Its digest comes from DigestOf at static initialisation, so the listed digest and the served
// body always agree.
const std::string kFileA = "contents of a.dll";
// Sixteen bytes, the size listed for b in most cases. The resume cases cut it at fixed offsets, so
// "0123456" is its first 7 bytes and "0123456789" its first 10.
const std::string kFileB = "0123456789ABCDEF";
const std::string kDigestA = DigestOf(kFileA);
const std::string kDigestB = DigestOf(kFileB);
// The error code raised when one file fails. The error log writes it in decimal, as 234881027.
constexpr std::int32_t kFileFailed = 0x0E000003;

// Builds on StageTest for NewJob, SetPackageList, the scripted client script_, the collected
// notices_ and the Cache and Work paths. The helpers here read the range record and the requests
// made.
class FileDownloadTest : public test::StageTest {
protected:
    // A prepared job whose analysis found a.dll and "sub\b c.pak" needed.
    test::StageJob& JobNeedingTwo(std::uint32_t flags = VU_FLAG_DOWNLOAD_ONLY) {
        // The list's address also sets the base folder that each file's address is built from.
        auto& job = NewJob("http://files.test/upd/plist.txt", flags);
        // Each list line is name, tab, digest, tab, size. The second name has a subfolder
        // separator and a space, so both escaping and folder creation are exercised.
        SetPackageList("a.dll\t" + kDigestA + "\t" + std::to_string(kFileA.size()) +
                       "\nsub\\b c.pak\t" + kDigestB + "\t" + std::to_string(kFileB.size()));
        EXPECT_TRUE(job.AnalyseFiles());
        // The notices from analysis are dropped, so each test sees only what the download stage
        // reports.
        notices_.clear();
        return job;
    }
    std::string Range(const std::string& section, const std::string& key) {
        // range.log in the working folder holds one section per file digest.
        TIniFile range(Work("range.log"));
        // The "(none)" default tells a missing key apart from an empty value.
        return range.ReadString(section, key, "(none)");
    }
    // Seeds a resume position before the stage runs, as an earlier broken job would have left it.
    void SetRange(const std::string& section, const std::string& key, const std::string& value) {
        TIniFile range(Work("range.log"));
        range.WriteString(section, key, value);
    }
    std::vector<std::string> Urls() const {
        // The addresses in the order the scripted client received them, including any package list
        // request.
        std::vector<std::string> urls;
        for (const auto& get : script_->Gets()) urls.push_back(get.request.url);
        return urls;
    }
};

TEST_F(FileDownloadTest, DownloadOnlyFetchesEveryEntryIntoTheCacheAndReportsEachStep) {
    auto& job = JobNeedingTwo();
    script_->Add({kFileA});
    script_->Add({kFileB});
    // Each Add queues one answer. They are consumed in request order, so a.dll gets kFileA and b
    // gets kFileB.
    EXPECT_TRUE(job.DownloadFiles());

    // Stage start and end carry the entry count. Each file gets a start, one progress and a done
    // notice with its 1-based index and the total. Progress carries ten-thousandths of the file
    // and of the whole job: a.dll finished is 1 of 2 entries, so 5000. Progress names the file
    // without its folder; start and done give the listed path.
    const std::vector<Notice> expected = {
        {0x02000001, 2, 0, "(null)"},
        {0x02000003, 1, 2, "a.dll"},
        {0x02000004, 10000, 5000, "a.dll"},
        {0x02000005, 1, 2, "a.dll"},
        {0x02000003, 2, 2, "sub\\b c.pak"},
        {0x02000004, 10000, 10000, "b c.pak"},
        {0x02000005, 2, 2, "sub\\b c.pak"},
        {0x02000002, 2, 0, "(null)"},
    };
    EXPECT_EQ(notices_, expected);
    // The address is the list's folder plus the name, with "\" turned into "/" and the space into
    // %20, and the digest as a query.
    EXPECT_EQ(Urls(), (std::vector<std::string>{
                          "http://files.test/upd/a.dll?md5=" + kDigestA,
                          "http://files.test/upd/sub/b%20c.pak?md5=" + kDigestB}));
    // A download-only job leaves each body in the cache under the listed name plus ".temp".
    EXPECT_EQ(test::ReadFileBytes(Cache("a.dll.temp")), kFileA);
    EXPECT_EQ(test::ReadFileBytes(Cache("sub\\b c.pak.temp")), kFileB);
    EXPECT_TRUE(job.NeedList[0]->Downloaded && job.NeedList[1]->Downloaded);
    // A completed transfer erases its digest's section, so neither position key survives.
    EXPECT_EQ(Range(kDigestA, "PreStartRange"), "(none)") << "a complete file has no section";
    EXPECT_EQ(Range(kDigestB, "StartRange"), "(none)");
}

// "#" and "=" in a name ("?" is a marker, never part of one), and a code page 936 character whose second byte is the
// backslash's (淺, 9C 5C), stay part of the file's path in the address and in the cache.
TEST_F(FileDownloadTest, EveryCharacterOfANameStaysInTheAddressAndTheCacheName) {
    struct Case {
        std::string name;
        // Only the part of the address after the list's folder, before the digest query.
        std::string addressName;  // after "http://files.test/upd/"
    };
    std::vector<Case> cases = {
        {"h#frag.dat", "h%23frag.dat"},
        {"e=1.dat", "e=1.dat"},
        {"d=1\\e.dat", "d=1/e.dat"},
    };
    // The extra case runs only where the ANSI code page is 936 and the file system keeps that
    // name. Elsewhere only the three portable names are checked.
    if (platform::AnsiCodePage() == 936 && test::FileSystemStoresName("\x9C\x5C")) {
        // The 5C byte inside the character must not split the path. The address keeps one folder
        // for the character, between "oracle" and "a.dat".
        cases.push_back({"oracle\\\x9C\x5C\\a.dat", "oracle/%E6%B7%BA/a.dat"});
    }
    auto& job = NewJob("http://files.test/upd/plist.txt", VU_FLAG_DOWNLOAD_ONLY);
    std::string list;
    // No size column, so only the digest decides. Each body differs, so each name has its own
    // digest and its own address.
    for (const auto& c : cases) list += c.name + "\t" + DigestOf("body of " + c.name) + "\n";
    SetPackageList(list);
    ASSERT_TRUE(job.AnalyseFiles());
    // Every name must be needed, or the address list below would be shorter than the cases.
    ASSERT_EQ(job.NeedList.size(), cases.size());
    // Answers are queued in list order, matching the order the stage requests them.
    for (const auto& c : cases) script_->Add({"body of " + c.name});
    EXPECT_TRUE(job.DownloadFiles());

    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back("http://files.test/upd/" + c.addressName + "?md5=" + DigestOf("body of " + c.name));
        // The cache name is built from the same raw name, so each byte of the name reappears on
        // disk.
        EXPECT_EQ(test::ReadFileBytes(Cache(c.name + ".temp")), "body of " + c.name) << c.name;
    }
    EXPECT_EQ(Urls(), expected);
}

TEST_F(FileDownloadTest, ANormalJobPlacesWhatItDownloaded) {
    // Flags 0 make a normal job, which places the files after the download.
    auto& job = JobNeedingTwo(0);
    script_->Add({kFileA});
    script_->Add({kFileB});
    EXPECT_TRUE(job.DownloadFiles());
    // OfKinds keeps only the given kinds, in order. The end of the download is followed by the two
    // placement notices, each with the count of 2.
    EXPECT_EQ(test::OfKinds(notices_, {0x02000002, 0x08000000, 0x08000004}),
              (std::vector<Notice>{{0x02000002, 2, 0, "(null)"},
                                   {0x08000000, 2, 0, "(null)"},
                                   {0x08000004, 2, 0, "(null)"}}));
    // Placed under the listed path in the working folder, not the cache.
    EXPECT_EQ(test::ReadFileBytes(Work("sub\\b c.pak")), kFileB);
}

TEST_F(FileDownloadTest, NothingNeededMeansNoNotificationAndFalse) {
    auto& job = NewJob();
    // No analysis ran, so nothing is needed. The stage returns false before sending even its start
    // notice.
    EXPECT_FALSE(job.DownloadFiles());
    EXPECT_TRUE(notices_.empty());
}

TEST_F(FileDownloadTest, ATemporaryFileThatAlreadyMatchesIsNotFetchedAgain) {
    auto& job = JobNeedingTwo();
    platform::MakeFolders(Cache("sub\\"));
    // The whole of b, with the right digest, is already in the cache.
    test::WriteFileBytes(Cache("sub\\b c.pak.temp"), kFileB);
    // A recorded position does not stop the skip. The digest check on the existing file comes
    // first.
    SetRange(kDigestB, "StartRange", "3");
    script_->Add({kFileA});
    EXPECT_TRUE(job.DownloadFiles());

    // Only a.dll is requested.
    EXPECT_EQ(Urls().size(), 1u);
    // The skipped file gets a done notice without a start notice.
    EXPECT_EQ(test::OfKinds(notices_, {0x02000003, 0x02000005}),
              (std::vector<Notice>{{0x02000003, 1, 2, "a.dll"},
                                   {0x02000005, 1, 2, "a.dll"},
                                   {0x02000005, 2, 2, "sub\\b c.pak"}}));
    EXPECT_EQ(Range(kDigestB, "StartRange"), "(none)") << "the section is erased";
}

// A nullopt startRange writes no section. expectedStart is both the range the stage must ask for
// and where the answer's body begins.
struct ResumeCase {
    const char* what;
    std::optional<std::string> startRange;
    std::int64_t expectedStart;
};

TEST_F(FileDownloadTest, AnExistingTemporaryFileResumesFromTheRecordedStart) {
    // The temporary file holds 10 bytes. A position from 0 up to that length is used as it stands.
    // A position past the file's end, below zero, not a number, missing, or one that overflows
    // falls back to 0.
    const std::vector<ResumeCase> cases = {
        {"recorded position", "4", 4},
        {"the whole file so far", "10", 10},
        {"beyond the file", "11", 0},
        {"negative", "-3", 0},
        {"not a number", "four", 0},
        {"no section", std::nullopt, 0},
        {"beyond 2 GiB", "4294967296", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder, work paths and script per case, so the range record and cache of one
        // case cannot leak into the next.
        test::TempFolder caseFolder;
        InitializeWorkPaths(caseFolder / "RaVuviraZut.dll", caseFolder / "host.exe");
        script_ = test::HttpScript::Make();
        auto& job = NewJob();
        SetPackageList("sub\\b c.pak\t" + kDigestB + "\t16");
        ASSERT_TRUE(job.AnalyseFiles());
        platform::MakeFolders(Cache("sub\\"));
        test::WriteFileBytes(Cache("sub\\b c.pak.temp"), kFileB.substr(0, 10));
        if (c.startRange) SetRange(kDigestB, "StartRange", *c.startRange);
        std::string preStartDuringTransfer;
        // The answer is kFileB from expectedStart on. Only a write at that same offset reproduces
        // kFileB whole. The callback runs during the transfer and captures the position recorded
        // before any progress.
        script_->Add({kFileB.substr(static_cast<std::size_t>(c.expectedStart)), std::nullopt,
                      [&] { preStartDuringTransfer = Range(kDigestB, "PreStartRange"); }});

        EXPECT_TRUE(job.DownloadFiles());
        ASSERT_EQ(script_->Gets().size(), 1u);
        EXPECT_EQ(script_->Gets()[0].request.rangeStart, c.expectedStart);
        // The start must be recorded before the transfer, so a break right away still resumes from
        // it.
        EXPECT_EQ(preStartDuringTransfer, std::to_string(c.expectedStart));
        EXPECT_EQ(test::ReadFileBytes(Cache("sub\\b c.pak.temp")), kFileB);
        // Success erases the section again.
        EXPECT_EQ(Range(kDigestB, "PreStartRange"), "(none)");
    }
}

TEST_F(FileDownloadTest, AWholeFileAnsweringAResumeIsWrittenFromTheStart) {
    // No size is listed, so the old file's length says nothing against it.
    struct Case {
        // One of the two flag cases, and the bytes expected on disk afterwards.
        const char* what;
        std::uint32_t flags;
        std::string expected;
    };
    const Case cases[] = {
        {"a download-only job cuts the old tail once the digest matches", VU_FLAG_DOWNLOAD_ONLY,
         kFileB},
        // The placement checks the digest there; the file is never truncated before.
        {"a normal job leaves it for the placement", 0, kFileB + "xxxxx"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A list address of its own per case, as in the link cases below, gives each case its own
        // working subfolder.
        auto& job = NewJob("http://files.test/upd/plist.txt#case" + std::to_string(++number),
                           c.flags);
        SetPackageList("b.pak\t" + kDigestB);
        ASSERT_TRUE(job.AnalyseFiles());
        platform::MakeFolders(Cache(""));
        // 21 bytes whose first 7 are kFileB's. With StartRange 7 the stage asks for byte 7 onward.
        test::WriteFileBytes(Cache("b.pak.temp"), "0123456xxxxxxxxxxxxxx");
        SetRange(kDigestB, "StartRange", "7");
        // The fields after the body are failure, callback, redirect address and status. A 200
        // status means the whole file came back despite the range request.
        script_->Add({kFileB, std::nullopt, {}, "", 200});
        notices_.clear();
        // ErrorUpdateOf swallows the raise, which only the normal job's placement produces here.
        test::ErrorUpdateOf([&] { job.DownloadFiles(); });
        // The range was still asked for; only the write position changes.
        EXPECT_EQ(script_->Gets().back().request.rangeStart, 7);
        if (c.flags == 0) {
            // The placement found the whole file, and deleted it for its digest.
            EXPECT_NE(JobLogText().find("Md5 Check Error " + DigestOf(c.expected)),
                      std::string::npos)
                << JobLogText();
        } else {
            // The whole 16 bytes written over 21 would leave kFileB plus "xxxxx". The
            // download-only job truncates that tail after the digest matches.
            EXPECT_EQ(test::ReadFileBytes(Cache("b.pak.temp")), c.expected);
        }
        EXPECT_EQ(test::OfKinds(notices_, {0x02000004}).at(0),
                  (Notice{0x02000004, 10000, 10000, "b.pak"}))
            << "progress counts from 0, not from the range asked for";
    }
}

TEST_F(FileDownloadTest, ATemporaryFileLongerThanListedStartsAfreshFromAnEmptyFile) {
    for (const std::uint32_t flags : {std::uint32_t{VU_FLAG_DOWNLOAD_ONLY}, std::uint32_t{0}}) {
        SCOPED_TRACE(flags);
        auto& job = NewJob("http://files.test/upd/plist.txt#flags" + std::to_string(flags), flags);
        SetPackageList("b.pak\t" + kDigestB + "\t16");
        ASSERT_TRUE(job.AnalyseFiles());
        platform::MakeFolders(Cache(""));
        // 20 bytes against a listed 16, so the recorded 7 is ignored.
        test::WriteFileBytes(Cache("b.pak.temp"), kFileB + "tail");
        SetRange(kDigestB, "StartRange", "7");
        script_->Add({kFileB});
        test::ErrorUpdateOf([&] { job.DownloadFiles(); });
        // The file is emptied and requested from 0, and only kFileB ends up on disk.
        EXPECT_EQ(script_->Gets().back().request.rangeStart, 0);
        // A normal job has placed it by now.
        EXPECT_EQ(test::ReadFileBytes(flags == 0 ? Work("b.pak") : Cache("b.pak.temp")), kFileB);
    }
}

TEST_F(FileDownloadTest, AnAnswerShorterThanListedFailsTheFileInEveryJob) {
    for (const std::uint32_t flags : {std::uint32_t{VU_FLAG_DOWNLOAD_ONLY}, std::uint32_t{0}}) {
        SCOPED_TRACE(flags);
        auto& job = NewJob("http://files.test/upd/plist.txt#flags" + std::to_string(flags), flags);
        SetPackageList("b.pak\t" + kDigestB + "\t16");
        ASSERT_TRUE(job.AnalyseFiles());
        // Three short answers, one for each of the three attempts a file gets.
        for (int i = 0; i < 3; ++i) script_->Add({kFileB.substr(0, 12)});
        EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
                  (test::Raised{kFileFailed, "b.pak"}));
        // The error log gives the byte reached and the listed size.
        EXPECT_NE(ErrorLogText().find(")The answer ends at byte 12, short of the expected 16 bytes"),
                  std::string::npos)
            << ErrorLogText();
        // The file stays not downloaded, so no later step takes it as complete.
        EXPECT_FALSE(job.NeedList[0]->Downloaded);
        // What arrived may be the start of the file: it stays to be resumed.
        EXPECT_EQ(test::ReadFileBytes(Cache("b.pak.temp")), kFileB.substr(0, 12));
    }
}

TEST_F(FileDownloadTest, ADownloadOnlyJobKeepsAFileOnlyWithItsListedDigest) {
    // Same length as kFileB but a different last byte, so the size check passes and only the
    // digest fails.
    const std::string wrong = "0123456789ABCDEX";
    auto& job = NewJob();
    SetPackageList("a.dll\t" + kDigestA + "\nsub\\b c.pak\t" + kDigestB + "\t16");
    ASSERT_TRUE(job.AnalyseFiles());
    script_->Add({kFileA});
    // A pass for a.dll, then three wrong answers to use up b's three attempts.
    for (int i = 0; i < 3; ++i) script_->Add({wrong});
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{kFileFailed, "b c.pak"}));
    // 1 for a.dll plus 3 for b.
    EXPECT_EQ(script_->Gets().size(), 4u);
    EXPECT_TRUE(job.NeedList[0]->Downloaded);
    EXPECT_FALSE(job.NeedList[1]->Downloaded);
    EXPECT_EQ(test::OfKinds(notices_, {0x02000005}).size(), 1u) << "only a.dll was done";
    EXPECT_FALSE(platform::FileExists(Cache("sub\\b c.pak.temp"))) << "the wrong file is deleted";
    // Deleting the file also drops its position, so a later job starts b from 0.
    EXPECT_EQ(Range(kDigestB, "PreStartRange"), "(none)");
    const std::string line =
        "Deleted " + Cache("sub\\b c.pak.temp") + ": it does not have the listed MD5 " + kDigestB;
    EXPECT_NE(JobLogText().find(line), std::string::npos) << JobLogText();
    // Error log lines start with the code in decimal and a tab.
    EXPECT_NE(ErrorLogText().find("234881027\t" + line), std::string::npos) << ErrorLogText();
    EXPECT_NE(ErrorLogText().find(")The file's MD5 " + DigestOf(wrong) + " is not the expected " +
                                  kDigestB),
              std::string::npos);
}

TEST_F(FileDownloadTest, ANormalJobLeavesTheDigestCheckToThePlacement) {
    auto& job = NewJob("http://files.test/upd/plist.txt", 0);
    SetPackageList("b.pak\t" + kDigestB + "\t16");
    ASSERT_TRUE(job.AnalyseFiles());
    // The wrong 16-byte body passes the size check.
    script_->Add({"0123456789ABCDEX"});
    // "更新文件损坏:" in code page 936: the placement's own failure.
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{0x0E000001, "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCB\xF0\xBB\xB5:b.pak"}));
    // Had the transfer checked the digest, it would have retried up to three times.
    EXPECT_EQ(script_->Gets().size(), 1u) << "one attempt: the transfer does not check the digest";
    EXPECT_NE(JobLogText().find("Md5 Check Error " + DigestOf("0123456789ABCDEX") + "<>" + kDigestB),
              std::string::npos)
        << JobLogText();
}

TEST_F(FileDownloadTest, ANameListedTwiceWithTwoDigestsFailsForTheCopyThatDoesNotMatch) {
    auto& job = NewJob();
    // The same name twice with different digests yields two needed entries.
    SetPackageList("a.dll\t" + kDigestA + "\na.dll\t" + kDigestB);
    ASSERT_TRUE(job.AnalyseFiles());
    ASSERT_EQ(job.NeedList.size(), 2u);
    // The server has one a.dll, whichever digest is asked for.
    for (int i = 0; i < 4; ++i) script_->Add({kFileA});
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{kFileFailed, "a.dll"}));
    // The first copy's digest matches kFileA; the second's never can.
    EXPECT_FALSE(job.NeedList[1]->Downloaded);
}

TEST_F(FileDownloadTest, AResumedTransferBrokenOffGoesOnFromTheSamePositionAndMatches) {
    auto& job = NewJob();
    SetPackageList("b.pak\t" + kDigestB + "\t16");
    ASSERT_TRUE(job.AnalyseFiles());
    platform::MakeFolders(Cache(""));
    // Ten bytes on disk, but the record says 6, and the record wins.
    test::WriteFileBytes(Cache("b.pak.temp"), kFileB.substr(0, 10));
    SetRange(kDigestB, "StartRange", "6");
    // The first attempt breaks off; the second goes on from the same position.
    script_->Add({kFileB.substr(6, 4), test::SocketFailure(10053, "Connection aborted")});
    // The retry must send bytes from 6 on and write them at offset 6. Starting from the file's
    // length of 10 would repeat bytes 6 to 9.
    script_->Add({kFileB.substr(6)});
    EXPECT_TRUE(job.DownloadFiles());
    EXPECT_EQ(script_->Gets().size(), 2u);
    // The retry asks from the recorded 6, not from what the broken attempt wrote.
    EXPECT_EQ(script_->Gets()[1].request.rangeStart, 6);
    EXPECT_EQ(test::ReadFileBytes(Cache("b.pak.temp")), kFileB);
}

TEST_F(FileDownloadTest, ThreeFailedAttemptsEndTheStageWithTheFileName) {
    auto& job = NewJob();
    SetPackageList("sub\\b c.pak\t" + kDigestB + "\t16");
    ASSERT_TRUE(job.AnalyseFiles());
    for (int i = 0; i < 3; ++i) {
        // Each attempt writes "0123" and then fails.
        script_->Add({"0123", test::SocketFailure(10054, "Connection reset by peer")});
    }
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{kFileFailed, "b c.pak"}));
    EXPECT_EQ(script_->Gets().size(), 3u);
    EXPECT_NE(ErrorLogText().find("234881027\t[DownloadFile Err]("), std::string::npos)
        << ErrorLogText();
    // The partial file and its position stay for the next job.
    EXPECT_EQ(test::ReadFileBytes(Cache("sub\\b c.pak.temp")), "0123");
    // 4 is the position of the last progress event, written to PreStartRange during the transfer.
    EXPECT_EQ(Range(kDigestB, "PreStartRange"), "4");
}

TEST_F(FileDownloadTest, ABodyLongerThanTheListedSizeFailsTheFile) {
    auto& job = NewJob();
    // A size of 5 against a 17-byte body.
    SetPackageList("a.dll\t" + kDigestA + "\t5");
    ASSERT_TRUE(job.AnalyseFiles());
    for (int i = 0; i < 3; ++i) script_->Add({kFileA});
    EXPECT_THROW(job.DownloadFiles(), ErrorUpdate);
    // Whatever the stage does with the rest of the body, no more than the listed 5 bytes reach the
    // file.
    EXPECT_LE(test::ReadFileBytes(Cache("a.dll.temp")).size(), 5u);
}

TEST_F(FileDownloadTest, ARedirectedListMovesTheFirstAttemptButNotTheRetries) {
    auto& job = NewJob("http://files.test/upd/plist.txt");
    // The list answer arrives through a redirect to another host, port and folder, with a query.
    script_->Add({"a.dll\t" + kDigestA, std::nullopt, {}, "http://mirror.test:8080/new/plist.txt?id=1"});
    EXPECT_FALSE(job.FetchPackageList());
    // The base folder of the redirected address, up to its last "/", with the query dropped.
    EXPECT_EQ(job.FDownloadUrl, "http://mirror.test:8080/new/");
    EXPECT_EQ(job.FallbackDownloadUrl, "http://files.test/upd/");
    // The first attempt uses the redirect's port; retries keep the original address's 80.
    EXPECT_EQ(job.Port, 8080);
    EXPECT_EQ(job.RetryPort, 80);
    ASSERT_TRUE(job.AnalyseFiles());

    // The mirror refuses the file's first attempt.
    script_->Add({"", test::StatusFailure(404, "HTTP/1.1 404 Not Found")});
    script_->Add({kFileA});
    EXPECT_TRUE(job.DownloadFiles());
    const auto gets = script_->Gets();
    // The list, the first attempt at the mirror, and a retry at the original.
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[1].request.url, "http://mirror.test:8080/new/a.dll?md5=" + kDigestA);
    EXPECT_EQ(gets[1].request.port, 8080);
    EXPECT_EQ(gets[2].request.url, "http://files.test/upd/a.dll?md5=" + kDigestA);
    EXPECT_EQ(gets[2].request.port, 80);
}

TEST_F(FileDownloadTest, ARedirectOfAFailedListAttemptMovesNothing) {
    auto& job = NewJob("http://files.test/upd/plist.txt");
    // A failed answer that also carries a redirect address.
    script_->Add({"", test::StatusFailure(404, "HTTP/1.1 404 Not Found"), {},
                  "http://mirror.test:8080/new/plist.txt"});
    // The retry of the list succeeds, from the original address.
    script_->Add({"a.dll\t" + kDigestA});
    EXPECT_FALSE(job.FetchPackageList());
    EXPECT_EQ(job.FDownloadUrl, "http://files.test/upd/");
    EXPECT_EQ(job.Port, 80);
}

TEST_F(FileDownloadTest, AStopBetweenFilesEndsBeforeTheNextOne) {
    auto& job = JobNeedingTwo();
    script_->Add({kFileA});
    // onNotice_ runs for each notice as it is sent. The stop is asked for right after a.dll's done
    // notice.
    onNotice_ = [&job](const Notice& notice) {
        if (notice.kind == 0x02000005) job.RequestStop(false);
    };
    // A stop makes the stage return false instead of raising.
    EXPECT_FALSE(job.DownloadFiles());
    EXPECT_EQ(script_->Gets().size(), 1u);
    // b was never requested, and no temporary file was created for it.
    EXPECT_FALSE(platform::FileExists(Cache("sub\\b c.pak.temp")));
}

TEST_F(FileDownloadTest, AStopDuringATransferFailsThatFile) {
    auto& job = JobNeedingTwo();
    // The stop arrives inside the attempt, which then fails. The failure is not retried.
    script_->Add({"", test::SocketFailure(10053, "Connection aborted"),
                  [&job] { job.RequestStop(false); }});
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{kFileFailed, "a.dll"}));
    // Only the one attempt ran.
    EXPECT_EQ(script_->Gets().size(), 1u);
}

TEST_F(FileDownloadTest, ATemporaryFileThatCannotBeCreatedIsLoggedAndFailsTheFile) {
    auto& job = JobNeedingTwo();
    // A folder under the temporary file's name, so the file cannot be created.
    ASSERT_TRUE(platform::MakeFolders(Cache("a.dll.temp\\")));
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
              (test::Raised{kFileFailed, "a.dll"}));
    EXPECT_NE(JobLogText().find("]\tCreate temp file a.dll failed: "), std::string::npos)
        << JobLogText();
    EXPECT_NE(ErrorLogText().find("234881027\tCreate temp file a.dll failed: "),
              std::string::npos)
        << ErrorLogText();
    // Creation fails before any request is made.
    EXPECT_TRUE(script_->Gets().empty());
}

TEST_F(FileDownloadTest, ALinkOnTheWayToATemporaryFileFailsThatFileAndWritesNothingThrough) {
    struct Case {
        const char* what;
        std::string link;    // below the working folder
        std::string target;  // below the outside folder
        bool isFolder;
        std::optional<std::string> startRange;
        std::string refused;  // the temporary file's path below the working folder
        std::string failedName;
    };
    // Each case puts a link somewhere on the way to a temporary file: the file itself, the cache
    // folder, or a cache subfolder. The resumed case would write at offset 40 of the outside file.
    const Case cases[] = {
        {"a temporary file linked to an outside file", "DlCache\\a.dll.temp", "victim.txt",
         false, std::nullopt, "DlCache\\a.dll.temp", "a.dll"},
        {"the same, resumed at byte 40", "DlCache\\a.dll.temp", "victim.txt", false, "40",
         "DlCache\\a.dll.temp", "a.dll"},
        {"the cache folder linked elsewhere", "DlCache", "", true, std::nullopt,
         "DlCache\\a.dll.temp", "a.dll"},
        {"a cache subfolder linked elsewhere", "DlCache\\sub", "", true, std::nullopt,
         "DlCache\\sub\\b c.pak.temp", "b c.pak"},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder outside;
        // 64 bytes, so a write at 40 would land inside it.
        test::WriteFileBytes(outside / "victim.txt", std::string(64, 'v'));
        // Taken before the stage runs; any write through a link changes it.
        const auto before = test::FolderContent(outside.Path());
        // Each case in a working subfolder of its own.
        auto& job = NewJob("http://files.test/upd/plist.txt#case" + std::to_string(++number));
        SetPackageList("a.dll\t" + kDigestA + "\nsub\\b c.pak\t" + kDigestB);
        ASSERT_TRUE(job.AnalyseFiles());
        ASSERT_TRUE(platform::MakeFolders(Cache("")));
        // A folder link needs the folder's name free first.
        if (c.isFolder) platform::RemoveFolder(Work(c.link));
        ASSERT_FALSE(test::MakeLink(Work(c.link), outside / c.target, c.isFolder).empty());
        if (c.startRange) SetRange(kDigestA, "StartRange", *c.startRange);
        // In the subfolder case a.dll downloads normally first, so b's answer is needed. In the
        // other cases a.dll fails first.
        script_->Add({kFileA});
        script_->Add({kFileB});

        EXPECT_EQ(test::ErrorUpdateOf([&] { job.DownloadFiles(); }),
                  (test::Raised{kFileFailed, c.failedName}));
        EXPECT_EQ(test::FolderContent(outside.Path()), before) << "nothing outside is written";
        // Error and job logs carry the same line, naming the path below the working folder.
        const std::string line =
            "Refused " + Work(c.refused) + ": a link or junction lies on its way";
        EXPECT_NE(ErrorLogText().find("234881027\t" + line), std::string::npos) << ErrorLogText();
        EXPECT_NE(JobLogText().find(line), std::string::npos);
    }
}

// The progress handler driven directly, as the client calls it during a transfer.
class ProgressTest : public FileDownloadTest {
protected:
    // Names f0.dat onward with digests of their index strings and no listed size. The current
    // entry and start tick are set as a running transfer would have them.
    test::StageJob& JobWith(int entries, int current) {
        auto& job = NewJob();
        std::string list;
        for (int i = 0; i < entries; ++i) {
            list += "f" + std::to_string(i) + ".dat\t" + DigestOf(std::to_string(i)) + "\n";
        }
        SetPackageList(list);
        EXPECT_TRUE(job.AnalyseFiles());
        job.CurrentIndex = current;
        job.CurrentFileName = "f" + std::to_string(current) + ".dat";
        // Pinned to the driven clock, so each case sets the elapsed time exactly.
        job.DownloadStartTick = clock_.now;
        notices_.clear();
        return job;
    }
};

TEST_F(ProgressTest, ReportsTenThousandthsRoundedToEven) {
    struct Case {
        // file is work/length in ten-thousandths. overall adds the current entry's index and that
        // fraction, then divides by entries. Both round half to even.
        int entries, current;
        std::int64_t work, length;
        std::int32_t file, overall;
    };
    // For example {2, 1, 1, 2}: one entry done plus half of the second is 1.5 of 2, so 7500
    // overall. The last case keeps 64-bit positions: 3e9/4e9 gives 7500.
    const std::vector<Case> cases = {
        {1, 0, 1, 8, 1250, 1250},
        {1, 0, 1, 32, 312, 312},         // 312.5 goes to the even 312
        {1, 0, 3, 32, 938, 938},         // 937.5 goes to the even 938
        {2, 0, 1, 64, 156, 78},          // 156.25 and 78.125
        {2, 1, 1, 2, 5000, 7500},
        {3, 2, 3, 3, 10000, 10000},
        {4, 1, 1, 3, 3333, 3333},        // (1/4 + 1/4 * 1/3) * 10000 = 3333.33
        {1, 0, 0, 0, 0, 0},              // nothing at all: the total counts as 1
        {1, 0, 3000000000LL, 4000000000LL, 7500, 7500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.work) + "/" + std::to_string(c.length));
        auto& job = JobWith(c.entries, c.current);
        job.OnDownloadProgress(c.work, c.length);
        ASSERT_EQ(notices_.size(), 1u);
        // The notice carries the job's current name as set.
        EXPECT_EQ(notices_[0], (Notice{0x02000004, c.file, c.overall, job.CurrentFileName}));
    }
}

TEST_F(ProgressTest, AnAnswerWithoutLengthIsMeasuredAgainstTheListedSize) {
    auto& job = NewJob();
    // Listed size 400.
    SetPackageList("a.dll\t" + kDigestA + "\t400");
    ASSERT_TRUE(job.AnalyseFiles());
    job.CurrentFileName = "a.dll";
    notices_.clear();
    // Length -1: 100 of the listed 400 is 2500. With one entry, overall equals the file's share.
    job.OnDownloadProgress(100, -1);
    EXPECT_EQ(notices_.at(0), (Notice{0x02000004, 2500, 2500, "a.dll"}));
}

TEST_F(ProgressTest, TheRangeRecordKeepsStartRangeOneEventBehind) {
    auto& job = JobWith(1, 0);
    const std::string digest = job.NeedList[0]->Digest;
    // Each event moves the previous PreStartRange into StartRange and stores the new position.
    // Before any event, the previous position is 0.
    job.OnDownloadProgress(100, 1000);
    EXPECT_EQ(Range(digest, "StartRange"), "0");
    EXPECT_EQ(Range(digest, "PreStartRange"), "100");
    job.OnDownloadProgress(300, 1000);
    EXPECT_EQ(Range(digest, "StartRange"), "100");
    EXPECT_EQ(Range(digest, "PreStartRange"), "300");
    job.OnDownloadProgress(3000000000LL, 4000000000LL);
    EXPECT_EQ(Range(digest, "StartRange"), "300");
    EXPECT_EQ(Range(digest, "PreStartRange"), "3000000000") << "positions beyond 2 GiB";
}

TEST_F(ProgressTest, SpeedIsTheAverageSinceTheStartOfTheRequest) {
    auto& job = JobWith(1, 0);
    // -1 marks "never written", so the unchanged cases can be seen.
    CurrentSpeed.store(-1.0);
    job.OnDownloadProgress(1000, 5000);  // at the start tick: unchanged
    EXPECT_EQ(CurrentSpeed.load(), -1.0);
    clock_.now += 500;
    job.OnDownloadProgress(0, 5000);  // nothing read yet: unchanged
    EXPECT_EQ(CurrentSpeed.load(), -1.0);
    // 1000 bytes over 500 ms gives 2000 bytes per second.
    job.OnDownloadProgress(1000, 5000);
    EXPECT_DOUBLE_EQ(CurrentSpeed.load(), 2000.0);
}

TEST_F(ProgressTest, TheLimiterHoldsTheAverageInWholeSecondsAtTheLimit) {
    struct Case {
        const char* what;
        std::int32_t limit;
        std::uint32_t elapsed;
        std::int64_t work;
        std::size_t pauses;
    };
    // In the first second nothing is held back. After that, the handler pauses 100 ms at a time
    // until the elapsed time reaches work/limit rounded up to whole seconds. For 3000 bytes at
    // 1000 B/s that is 3 s, so from 1.2 s that is 18 pauses. For 2001 bytes the 2.001 s round up
    // to 3 s, so from 2 s that is 10 pauses.
    const std::vector<Case> cases = {
        {"3000 bytes at 1.2 s under 1000 B/s wait until 3 s", 1000, 1200, 3000, 18},
        {"at the limit", 1000, 3000, 3000, 0},
        {"first second: never", 1, 999, 1000000, 0},
        {"no limit", kNoSpeedLimit, 5000, 1000000000, 0},
        {"just above after 2 s", 1000, 2000, 2001, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& job = JobWith(1, 0);
        LimitSpeed.store(c.limit);
        clock_.sleeps.clear();
        clock_.now = job.DownloadStartTick + c.elapsed;
        // Ten times the work as the length, so the transfer is not finished.
        job.OnDownloadProgress(c.work, c.work * 10);
        EXPECT_EQ(clock_.sleeps.size(), c.pauses);
        // Each pause is 100 ms, and each one moves the driven clock on.
        for (const auto pause : clock_.sleeps) EXPECT_EQ(pause, 100u);
    }
}

TEST_F(ProgressTest, TheLimitIsReadAfreshAtEveryPauseAndAStopEndsTheWait) {
    auto& job = JobWith(1, 0);
    // 1 B/s against 1,000,000 bytes at 1 s would hold the transfer for days unless something ends
    // the wait.
    LimitSpeed.store(1);
    clock_.now = job.DownloadStartTick + 1000;
    int pauses = 0;
    // SetClock replaces the time source and the sleep. This one lifts the limit during the third
    // pause, which must end the loop right then.
    job.SetClock({[this] { return clock_.now; },
                  [&](std::uint32_t ms) {
                      clock_.now += ms;
                      if (++pauses == 3) LimitSpeed.store(kNoSpeedLimit);
                  }});
    job.OnDownloadProgress(1000000, 2000000);
    EXPECT_EQ(pauses, 3);

    LimitSpeed.store(1);
    pauses = 0;
    // A stop during the second pause must end the wait at once, even though the limit still holds.
    job.SetClock({[this] { return clock_.now; },
                  [&](std::uint32_t ms) {
                      clock_.now += ms;
                      if (++pauses == 2) job.RequestStop(false);
                  }});
    job.OnDownloadProgress(1000000, 2000000);
    EXPECT_EQ(pauses, 2);
}

}  // namespace
}  // namespace vu
