// File analysis against a working folder and records the tests set up: the decision rules in
// their order, the records written and removed, the order of the list of needed entries, the
// notifications, a stop, and the lines it refuses.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "helpers/links.h"
#include "job/package_line.h"
#include "job/stage_harness.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "support/ne_ini_file.h"

namespace vu {
namespace {

using test::DigestOf;
using test::Notice;

// Runs AnalyseFiles on package lines written through SetPackageList and checks which entries end
// up in NeedList. It also checks what becomes of the Files records in flist.txt and the Patch
// records in installlog.log, which files are deleted, the notices in notices_, and the job and
// error logs. An entry's decision depends on the prefix characters on its name, its listed digest
// and size, the file on disk and those two records; the decision test shows the first rule that
// applies deciding. Refused lines are logged in both logs, counted in RefusedLineCount and never
// acted on, while the rest of the list is still analysed. kCurrent and kOther are both 13 bytes,
// so only the digest can tell them apart.
const std::string kCurrent = "current bytes";
const std::string kOther = "other bytes!!";  // the same size as kCurrent
// D is the digest of kCurrent and the one listed on most lines; a record holding kOtherDigest
// disagrees with it.
const std::string D = DigestOf(kCurrent);
const std::string kOtherDigest = DigestOf(kOther);

std::string Lower(std::string text) {
    // Lower-cases byte by byte through unsigned char, so bytes above 127 never reach tolower as
    // negative values.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class FileAnalysisTest : public test::StageTest {
protected:
    // Reads the Files record the analysis keeps in flist.txt; "(none)" stands for no entry.
    std::string FileRecord(const std::string& key) {
        TIniFile records(Work("flist.txt"));
        return records.ReadString("Files", key, "(none)");
    }
    void SetFileRecord(const std::string& key, const std::string& value) {
        TIniFile records(Work("flist.txt"));
        records.WriteString("Files", key, value);
    }
    // installlog.log's Patch section holds the run records the "/" cases rely on, keyed by file
    // name.
    void SetRunRecord(const std::string& key, const std::string& value) {
        TIniFile records(Work("installlog.log"));
        records.WriteString("Patch", key, value);
    }
    void PutFile(const std::string& name, const std::string& bytes) {
        platform::MakeFolders(FolderOfWork(name));
        test::WriteFileBytes(Work(name), bytes);
    }
    std::string FolderOfWork(const std::string& name) {
        // Everything up to and including the last backslash of the working path; for a name
        // without a folder this is the working folder itself.
        const auto slash = Work(name).rfind('\\');
        return Work(name).substr(0, slash + 1);
    }
};

// One decision case: a package line, the state set up before analysis, and the outcome expected.
struct DecisionCase {
    const char* what;
    std::string line;
    std::optional<std::string> file;        // the file of the local name, when present
    std::optional<std::string> fileRecord;  // flist.txt entry of the record key
    std::optional<std::string> runRecord;   // installlog.log entry of the file name
    // Whether the entry should end up as the one item in NeedList.
    bool needed;
    std::string recordAfter;                // flist.txt entry of the record key afterwards
};

TEST_F(FileAnalysisTest, DecidesEachEntryByTheFirstRuleThatApplies) {
    // kCurrent is 13 bytes, so this suffix lists the true size; "\t999" and "\tmany" test a wrong
    // size and a non-number.
    const std::string size = "\t" + std::to_string(kCurrent.size());
    const std::vector<DecisionCase> cases = {
        {"missing, no record", "a.dll\t" + D + size, {}, {}, {}, true, "(none)"},
        {"verified on disk and recorded", "a.dll\t" + D + size, kCurrent, {}, {}, false, D},
        {"lower-case listed digest", "a.dll\t" + Lower(D), kCurrent, {}, {}, false, Lower(D)},
        {"changed, no record", "a.dll\t" + D + size, kOther, {}, {}, true, "(none)"},
        {"size differs: needed without hashing", "a.dll\t" + D + "\t999", kCurrent, {}, {}, true,
         "(none)"},
        {"unknown size: the digest decides", "a.dll\t" + D + "\tmany", kCurrent, {}, {}, false, D},
        {"record decides, file changed", "a.dll\t" + D + size, kOther, D, {}, false, D},
        {"record in lower case", "a.dll\t" + D, kCurrent, Lower(D), {}, false, Lower(D)},
        {"record differs", "a.dll\t" + D, kCurrent, kOtherDigest, {}, true, kOtherDigest},
        {"* checks the disk despite the record", "*a.dll\t" + D, kOther, D, {}, true, D},
        {"* with a matching file rewrites the record", "*a.dll\t" + D, kCurrent, kOtherDigest,
         {}, false, D},
        {"? missing with the record", "?a.dll\t" + D, {}, D, {}, false, D},
        {"? missing without a record", "?a.dll\t" + D, {}, {}, {}, true, "(none)"},
        {"pkg missing with the record", "pkg01.zip\t" + D, {}, D, {}, false, D},
        {"pkg missing without a record", "pkg01.zip\t" + D, {}, {}, {}, true, "(none)"},
        {"/ already run", "/fix.exe\t" + D, kCurrent, {}, "True", false, "(none)"},
        {"/ run record in lower case", "/@fix.exe\t" + D, {}, {}, "true", false, "(none)"},
        {"/ not yet run", "/fix.exe\t" + D, kCurrent, D, "False", true, D},
        {"/ wins over ~", "/~fix.exe\t" + D, kCurrent, D, {}, true, D},
        {"| decided by the record under the bar name", "a|a.pat\t" + D, {}, D, {}, false, D},
        {"| without record, even with the file on disk", "a|a.pat\t" + D, kCurrent, {}, {}, true,
         "(none)"},
    };
    // Each case runs in its own temp folder with fresh work paths, so no file or record from one
    // case reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder caseFolder;
        InitializeWorkPaths(caseFolder / "RaVuviraZut.dll", caseFolder / "host.exe");
        auto& job = NewJob();
        // The name column is everything before the first tab; LocalNameOf and RecordNameOf turn it
        // into the path on disk and the record key, which the bar cases show can differ.
        const auto parsed = c.line.substr(0, c.line.find('\t'));
        const std::string local = LocalNameOf(parsed);
        const std::string recordKey = RecordNameOf(parsed);
        if (c.file) PutFile(local, *c.file);
        if (c.fileRecord) SetFileRecord(recordKey, *c.fileRecord);
        // Run records are keyed by the file name part of the local name, without its folders.
        if (c.runRecord) SetRunRecord(FileNamePart(local), *c.runRecord);
        SetPackageList(c.line);

        ASSERT_TRUE(job.AnalyseFiles());
        EXPECT_EQ(job.NeedList.size(), c.needed ? 1u : 0u);
        // Entries that match get the digest recorded as listed, lower case kept; needed entries
        // leave the record as it was.
        EXPECT_EQ(FileRecord(recordKey), c.recordAfter);
        if (c.file) {
            EXPECT_EQ(test::ReadFileBytes(Work(local)), *c.file) << "the file is kept";
        }
    }
}

// A "~" entry deletes the file even when it is read-only and its content differs from D, and
// removes only its own record; the missing gone.dll causes no failure.
TEST_F(FileAnalysisTest, ARemovalDeletesTheFileAndItsRecordWhateverTheDigest) {
    auto& job = NewJob();
    PutFile("old\\legacy.dll", kOther);
    platform::WriteAttributes(Work("old\\legacy.dll"), platform::kAttributeReadOnly);
    SetFileRecord("old\\legacy.dll", kOtherDigest);
    SetFileRecord("keep.dll", D);
    SetPackageList("~old\\legacy.dll\t" + D + "\t-1\r\n~gone.dll\t" + D);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_TRUE(job.NeedList.empty());
    EXPECT_FALSE(platform::FileExists(Work("old\\legacy.dll")));
    EXPECT_EQ(FileRecord("old\\legacy.dll"), "(none)");
    EXPECT_EQ(FileRecord("keep.dll"), D);
}

// data is a directory link and victim.dll a file link, both pointing outside; both removals are
// refused and logged, while plain.dll is deleted.
TEST_F(FileAnalysisTest, ARemovalThroughALinkIsRefusedAndReported) {
    const test::TempFolder outside;
    test::WriteFileBytes(outside / "victim", kOther);
    test::WriteFileBytes(outside / "victim.dll", kOther);
    const auto before = test::FolderContent(outside.Path());
    auto& job = NewJob();
    ASSERT_FALSE(test::MakeLink(Work("data"), outside.Path(), true).empty());
    ASSERT_FALSE(test::MakeLink(Work("victim.dll"), outside / "victim.dll", false).empty());
    PutFile("plain.dll", kOther);
    SetPackageList("~data\\victim\t" + D + "\n~victim.dll\t" + D + "\n~plain.dll\t" + D);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(test::FolderContent(outside.Path()), before) << "nothing outside is deleted";
    EXPECT_FALSE(platform::FileExists(Work("plain.dll"))) << "the rest of the list goes on";
    for (const char* refused : {"data\\victim", "victim.dll"}) {
        // The refusal is logged under the working path of the listed name, not under the link's
        // target.
        const std::string line = "Refused " + Work(refused) + ": a link or junction lies on its way";
        EXPECT_NE(ErrorLogText().find(line), std::string::npos) << ErrorLogText();
    }
}

TEST_F(FileAnalysisTest, APendingReplacementIsCurrentWhenTheFileItReplacesHasTheDigest) {
    struct Case {
        const char* what;
        std::optional<std::string> hostFile;
        bool needed;
    };
    const std::vector<Case> cases = {
        {"host has the digest", kCurrent, false},
        {"host differs", kOther, true},
        {"host missing", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one working folder, so host.exe left by the previous case is removed
        // first.
        platform::RemoveFile(Work("host.exe"));
        if (c.hostFile) PutFile("host.exe", *c.hostFile);
        auto& job = NewJob();
        // The listed name differs from host.exe only in case, yet a host file holding D makes
        // HOST.update current.
        SetPackageList("HOST.update\t" + D + "\r\nRaVuviraZut.update\t" + kOtherDigest);
        ASSERT_TRUE(job.AnalyseFiles());
        std::vector<std::string> expected;
        if (c.needed) expected.push_back("HOST.update");
        expected.push_back("RaVuviraZut.update");  // the module file does not exist here
        EXPECT_EQ(job.NeededNames(), expected);
    }
}

TEST_F(FileAnalysisTest, TheEnginePatchComesFirstAndTheVersionFileLast) {
    auto& job = NewJob();
    // vekpatch.dll is listed twice in different case: the later entry replaces the first and goes
    // to the front; only the top-level Version.dat goes last, while sub\version.dat keeps its
    // place.
    SetPackageList("Version.dat\t" + D + "\na.dll\t" + D + "\nvekpatch.dll\t" + kOtherDigest +
                   "\nsub\\version.dat\t" + D + "\nb.dll\t" + D + "\nVEKPATCH.DLL\t" + D);
    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), (std::vector<std::string>{"VEKPATCH.DLL", "a.dll",
                                                           "sub\\version.dat", "b.dll",
                                                           "Version.dat"}));
    EXPECT_EQ(job.NeedList.front()->Digest, D) << "a later entry of the name replaces the first";
}

TEST_F(FileAnalysisTest, AnAllCurrentListNotifiesEveryAnalysedLineAndNeedsNothing) {
    auto& job = NewJob();
    PutFile("a.dll", kCurrent);
    SetFileRecord("b\\b.dll", D);
    SetPackageList("a.dll\t" + D + "\r\nname only\r\n\r\n?b\\b.dll\t" + D + "\r\n");
    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_TRUE(job.NeedList.empty());
    // Begin and end carry the total of 4; each analysed line gets three notices with its line
    // number and that total.
    const std::vector<Notice> expected = {
        {0x01000001, 4, 0, "(null)"},   {0x01000003, 1, 4, "a.dll"},
        {0x01000004, 1, 4, "a.dll"},    {0x01000005, 1, 4, "a.dll"},
        {0x01000003, 4, 4, "b\\b.dll"}, {0x01000004, 4, 4, "b\\b.dll"},
        {0x01000005, 4, 4, "b\\b.dll"}, {0x01000002, 4, 0, "(null)"},
    };
    EXPECT_EQ(notices_, expected);
    // The job log reports the count of needed entries, here 0.
    EXPECT_NE(JobLogText().find("]\tAnalyzeFile result: 0 need update\n"), std::string::npos)
        << JobLogText();
}

TEST_F(FileAnalysisTest, AnEmptyListNotifiesBeginAndEndOnly) {
    auto& job = NewJob();
    // An empty list gives only begin and end, both with a total of 0.
    SetPackageList("");
    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(notices_, (std::vector<Notice>{{0x01000001, 0, 0, "(null)"},
                                             {0x01000002, 0, 0, "(null)"}}));
}

TEST_F(FileAnalysisTest, ARunOnceEntryNotYetRunIsLoggedByItsLocalName) {
    auto& job = NewJob();
    // "/@" sets both RunOnce and RunAfter, the size column 8192 is kept, and the log names the
    // entry by its local path without the prefixes.
    SetPackageList("/@fix\\fixup.exe\t" + D + "\t8192");
    ASSERT_TRUE(job.AnalyseFiles());
    ASSERT_EQ(job.NeedList.size(), 1u);
    EXPECT_TRUE(job.NeedList[0]->RunOnce && job.NeedList[0]->RunAfter);
    EXPECT_EQ(job.NeedList[0]->Size, 8192);
    EXPECT_NE(JobLogText().find("]\tPatch fix\\fixup.exe\n"), std::string::npos) << JobLogText();
}

TEST_F(FileAnalysisTest, AStopEndsTheAnalysisBeforeTheNextLine) {
    auto& job = NewJob();
    SetPackageList("a.dll\t" + D + "\nb.dll\t" + D + "\nc.dll\t" + D);
    onNotice_ = [&job](const Notice& notice) {
        if (notice.kind == 0x01000005 && notice.code == 1) job.RequestStop(false);
    };
    EXPECT_FALSE(job.AnalyseFiles());
    EXPECT_EQ(notices_.back(), (Notice{0x01000005, 1, 3, "a.dll"}));
    EXPECT_TRUE(test::OfKinds(notices_, {0x01000002}).empty());
}

TEST_F(FileAnalysisTest, UnsafeNamesAndInvalidDigestsAreReportedAndNeverTouched) {
    const std::string outside = folder_ / "outside.dll";
    test::WriteFileBytes(outside, kOther);
    auto& job = NewJob();
    // The working folder is the test folder itself, so outside.dll sits right beside it.
    ASSERT_EQ(Work("outside.dll"), outside) << "the working folder is the test folder";
    platform::MakeFolders(Work("sub\\"));
    // Six refusals: a "..\" removal, a path climbing out through sub, a UNC path, a device name, a
    // short digest and a digest with a non-hex character.
    const std::vector<std::string> refused = {
        "~..\\outside.dll\t" + D,
        "sub\\..\\..\\evil.dll\t" + D,
        "\\\\server\\share\\evil.dll\t" + D,
        "CON.txt\t" + D,
        "short.dll\t1234",
        "bad.dll\t" + std::string(31, 'A') + "G",
    };
    std::string list;
    for (const auto& line : refused) list += line + "\n";
    list += "good.dll\t" + D;
    SetPackageList(list);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), std::vector<std::string>{"good.dll"});
    EXPECT_EQ(test::ReadFileBytes(outside), kOther) << "nothing outside is deleted";
    // Each refused line is counted once, and good.dll keeps its line number 7.
    EXPECT_EQ(job.RefusedLineCount, refused.size());
    EXPECT_EQ(test::OfKinds(notices_, {0x01000003}),
              (std::vector<Notice>{{0x01000003, 7, 7, "good.dll"}}));
    for (const auto& line : refused) {
        // Each refused line appears in full in both the job log and the error log.
        EXPECT_NE(JobLogText().find(line), std::string::npos) << line;
        EXPECT_NE(ErrorLogText().find(line), std::string::npos) << line;
    }
}

// A list may update the component through its ".update" copy, but never delete the component,
// nor write or delete its records, logs and cache; a name no file can carry is one refused
// line, and the other lines are still analysed.
TEST_F(FileAnalysisTest, TheComponentItselfAndItsWorkingFilesAreRefusedLikeUnsafeNames) {
    auto& job = NewJob();
    const std::vector<std::string> kept = {"RaVuviraZut.dll", "flist.txt", "range.log",
                                           "freshline.log", "DlCache\\a.dll.temp"};
    for (const auto& name : kept) PutFile(name, kCurrent);
    const std::vector<std::string> refused = {
        "~RaVuviraZut.dll\t" + D,
        "~ravuvirazut.DLL\t" + D,
        "~flist.txt\t" + D,
        "*Range.log\t" + kOtherDigest,
        "~freshline.log\t" + D,
        "~DlCache\\a.dll.temp\t" + D,
        "DlCache\\b.dll\t" + D,
        "bad\x7Fname.dll\t" + D,
        std::string(kMaxLocalNameLength + 1, 'n') + "\t" + D,
        "a.dat.\t" + D,
        "COM1\t" + D,
    };
    std::string list;
    for (const auto& line : refused) list += line + "\n";
    list += "RaVuviraZut.update\t" + kOtherDigest;
    SetPackageList(list);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), std::vector<std::string>{"RaVuviraZut.update"});
    for (const auto& name : kept) EXPECT_EQ(test::ReadFileBytes(Work(name)), kCurrent) << name;
    // No record is written under the name flist.txt, even though a "~" line names it.
    EXPECT_EQ(FileRecord("flist.txt"), "(none)");
    EXPECT_EQ(test::OfKinds(notices_, {0x01000003}),
              (std::vector<Notice>{{0x01000003, 12, 12, "RaVuviraZut.update"}}));
    for (const auto& line : refused) {
        EXPECT_NE(ErrorLogText().find("Unsafe file name in the package list: " + line), std::string::npos)
            << line;
    }
}

// 淺 is 9C 5C in code page 936: its second byte is the backslash's, and the name is one folder.
TEST_F(FileAnalysisTest, ATwoByteNameIsOneFolderAndItsRemovalTakesThatFile) {
    if (platform::AnsiCodePage() != 936) GTEST_SKIP() << "needs the Chinese code page";
    if (!test::FileSystemStoresName("\x9C\x5C")) GTEST_SKIP() << "the file system cannot store the name";
    const std::string name = "oracle\\\x9C\x5C\\a.dat";
    PutFile(name, kCurrent);
    auto& job = NewJob();
    // The removal takes the file under the two-byte folder, and the same name with "2" appended is
    // the only entry left needed.
    SetPackageList("~" + name + "\t" + D + "\n" + name + "2\t" + D);
    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), std::vector<std::string>{name + "2"});
    EXPECT_FALSE(platform::FileExists(Work(name)));
}

// Lines over the length cap, and sizes that are negative without being the unknown-size marker,
// are refused like unsafe names: logged, reported, counted, never acted on.
TEST_F(FileAnalysisTest, OverlongLinesAndNegativeSizesAreRefusedAndCounted) {
    auto& job = NewJob();
    const std::string head = "a.dll\t" + D + "\t13\t";
    // longest pads the line with 'x' up to exactly kListLineBytes, which is accepted; one byte
    // more is refused.
    const std::string longest = head + std::string(SizeCaps::kListLineBytes - head.size(), 'x');
    ASSERT_EQ(longest.size(), SizeCaps::kListLineBytes);
    struct Case {
        std::string line;
        std::string refusal;  // empty: accepted
    };
    // -1 is the unknown-size marker and is accepted, as are 0, a non-number and no size; -5, the
    // lowest 64-bit value and a "$" hex value are refused.
    const std::vector<Case> cases{
        {longest, ""},
        {longest + "x", "Package list line longer than 65536 bytes, the cap on a line: "},
        {"b.dll\t" + std::string(100'000, 'B'),
         "Package list line longer than 65536 bytes, the cap on a line: "},
        {"c.dll\t" + D + "\t-5", "Invalid size in the package list: "},
        {"d.dll\t" + D + "\t-9223372036854775808", "Invalid size in the package list: "},
        {"e.dll\t" + D + "\t$FFFFFFFFFFFFFFFB", "Invalid size in the package list: "},
        {"f.dll\t" + D + "\t-1", ""},
        {"g.dll\t" + D + "\t0", ""},
        {"h.dll\t" + D + "\tunknown", ""},
        {"i.dll\t" + D, ""},
    };
    std::string list;
    for (const auto& c : cases) list += c.line + "\n";
    SetPackageList(list);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), (std::vector<std::string>{"a.dll", "f.dll", "g.dll", "h.dll",
                                                           "i.dll"}));
    // Five refusals: the two overlong lines and the three negative sizes.
    EXPECT_EQ(job.RefusedLineCount, 5u);
    // One error line per refusal, cut to the log text cap (the time stamp comes on top).
    std::size_t refusalLines = 0;
    for (const auto& line : job.ErrorLog()) {
        if (line.find("Invalid size") == std::string::npos &&
            line.find("longer than 65536") == std::string::npos) continue;
        ++refusalLines;
        // The text after the "]\t" that closes the time stamp must fit within kLogTextBytes, even
        // for the 100,000-byte line.
        const std::string text = line.substr(line.find("]\t") + 2);
        EXPECT_LE(text.size(), SizeCaps::kLogTextBytes);
    }
    EXPECT_EQ(refusalLines, 5u);
    for (const auto& c : cases) {
        if (c.refusal.empty()) continue;
        // The search is for the refusal text followed by the line's first 200 bytes, not the whole
        // line.
        const std::string start = c.refusal + c.line.substr(0, 200);
        EXPECT_NE(JobLogText().find(start), std::string::npos) << start;
        EXPECT_NE(ErrorLogText().find(start), std::string::npos) << start;
    }
}

TEST_F(FileAnalysisTest, OnlyTheFirstRefusalsAreListedAndTheRestCounted) {
    auto& job = NewJob();
    SizeCaps caps;
    // At most 2 refusals are listed one by one; the remaining 3 share one summary line, while
    // RefusedLineCount still counts all 5.
    caps.listedRefusals = 2;
    job.SetSizeCaps(caps);
    std::string list;
    for (int i = 0; i < 5; ++i) list += "bad" + std::to_string(i) + ".dll\tnot a digest\n";
    list += "good.dll\t" + D;
    SetPackageList(list);

    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), std::vector<std::string>{"good.dll"});
    EXPECT_EQ(job.RefusedLineCount, 5u);
    // Error lines read "[date-time]\t<code>\t<text>".
    std::vector<std::string> refusals;
    for (const auto& line : job.ErrorLog()) {
        // Strips the time stamp and then the code field, leaving only the refusal text.
        const std::string afterStamp = line.substr(line.find("]\t") + 2);
        refusals.push_back(afterStamp.substr(afterStamp.find('\t') + 1));
    }
    EXPECT_EQ(refusals, (std::vector<std::string>{
                            "Invalid digest in the package list: bad0.dll\tnot a digest",
                            "Invalid digest in the package list: bad1.dll\tnot a digest",
                            "3 more refused package list lines are not listed"}));
}

TEST_F(FileAnalysisTest, AFolderInPlaceOfTheFileCountsAsMissing) {
    auto& job = NewJob();
    // A folder named a.dll counts as a missing file, so even a "*" entry is needed.
    ASSERT_TRUE(platform::MakeFolders(Work("a.dll\\")));  // a folder where the file should be
    SetPackageList("*a.dll\t" + D);
    ASSERT_TRUE(job.AnalyseFiles());
    EXPECT_EQ(job.NeededNames(), std::vector<std::string>{"a.dll"});
}

}  // namespace
}  // namespace vu
