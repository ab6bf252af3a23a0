// The placement stage on downloaded temporary files: plain files verified and copied into place
// (pending copies for the module and the host), records by entry kind, the run list, failures
// with their lines and codes, a stop between entries, and targets reached through links.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "engines/patch_engine.h"
#include "helpers/environment_path.h"
#include "helpers/links.h"
#include "helpers/patch_fixtures.h"
#include "helpers/zip_writer.h"
#include "job/stage_harness.h"
#include "platform/dynamic_library.h"
#include "platform/file_system.h"

namespace vu {
namespace {

using test::DigestOf;
using test::Notice;
using test::Raised;

// Codes the stage raises, as the tests below check: kFailed for a damaged, uncopyable or
// unpatchable entry, kFileFailed for an entry not downloaded or a several-item archive with a
// wrong digest, and kUnpackFailed for something that cannot be unpacked.
constexpr std::int32_t kFailed = 0x0E000001;
constexpr std::int32_t kFileFailed = 0x0E000003;
constexpr std::int32_t kUnpackFailed = 0x0E000004;
// "更新文件损坏:" and "更新文件失败:" in code page 936.
const std::string kDamaged = "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCB\xF0\xBB\xB5:";
// Each message is joined to the entry's file name without its folder, so a damaged "sub\\b.dll"
// raises kDamaged + "b.dll".
const std::string kNotUpdated = "\xB8\xFC\xD0\xC2\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC:";

// Each test adds its entries to the job's need list with the helpers below, runs PlaceFiles once
// and then inspects the working folder through Work(), the download cache through Cache(), the
// record file and the run list.
class FilePlacementTest : public test::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The job must exist before any helper pushes entries onto its need list.
        NewJob("http://files.test/upd/plist.txt", 0);
    }

    // An entry of the list whose download left `bytes` in its temporary file.
    TFileInfo& Downloaded(const std::string& entryName, const std::string& bytes,
                          const std::string& digest = {}) {
        // With no digest given, the digest of the bytes is listed, so the entry passes the check;
        // a test passes another digest to make it fail. The tests show the local name drops the
        // "!", "@" and leading "/" markers, e.g. "data\\!one.zip" is recorded as "data\\one.zip".
        auto entry = std::make_unique<TFileInfo>(entryName, LocalNameOf(entryName),
                                                 digest.empty() ? DigestOf(bytes) : digest,
                                                 static_cast<std::int64_t>(bytes.size()));
        // The temporary file sits in the cache under the local name plus ".temp", e.g.
        // Cache("sub\\b.dll.temp") for "sub\\b.dll".
        const std::string temp = Cache(entry->LocalName + ".temp");
        // The folder has to exist before the bytes are written, since a name like "sub\\b.dll"
        // puts the temp file in a subfolder.
        platform::MakeFolders(FolderOfTemp(temp));
        test::WriteFileBytes(temp, bytes);
        // Set here because the stage refuses entries that are not marked downloaded, as one test
        // shows by clearing it again.
        entry->Downloaded = true;
        job_->NeedList.push_back(std::move(entry));
        // Returns a reference to the list's own entry so a test can change it afterwards; the
        // unique_ptr keeps that address valid while the list grows.
        return *job_->NeedList.back();
    }
    // An archive entry whose download left the archive of these items.
    TFileInfo& DownloadedArchive(const std::string& entryName,
                                 const std::vector<test::ZipItem>& items,
                                 const std::string& digest = {}) {
        // The archive is built in a scratch folder that is removed at the end of this scope; only
        // its bytes survive, as the entry's temporary file.
        test::TempFolder scratch;
        test::WriteStoredZip(scratch / "made.zip", items);
        return Downloaded(entryName, test::ReadFileBytes(scratch / "made.zip"), digest);
    }
    static std::string FolderOfTemp(const std::string& path) {
        // Keeps the text up to and including the last backslash, e.g. "C:\\c\\a.dll.temp" gives
        // "C:\\c\\". With no backslash, npos + 1 wraps to 0 and the result is empty.
        return path.substr(0, path.find_last_of('\\') + 1);
    }
    std::string Recorded(const std::string& name) {
        // The "(none)" default lets a test tell an entry with no key in the Files section from one
        // recorded with any digest.
        return job_->FileListIni->ReadString("Files", name, "(none)");
    }
    std::vector<std::string> RunPaths() const {
        std::vector<std::string> paths;
        // Only the paths are compared here; the first test checks separately which entry a run
        // item points at.
        for (const auto& item : job_->RunList) paths.push_back(item.path);
        return paths;
    }
};

// Covers a plain file, one in a subfolder, a "/@" program and an "@" program, so the two kinds of
// program entry can be told apart by what is recorded.
TEST_F(FilePlacementTest, PlainFilesAreCopiedRecordedAndTheirTemporaryFilesDeleted) {
    Downloaded("a.dll", "alpha");
    Downloaded("data\\b.pak", "bravo");
    Downloaded("/@setup.exe", "charlie");
    Downloaded("@tool.exe", "delta");
    // Notices from the set-up are dropped so the expected list starts with this stage's own.
    notices_.clear();

    EXPECT_TRUE(job_->PlaceFiles());

    // One start notice with the total of 4, then a pair for each entry with its 1-based index and
    // the total, then an end notice. Names appear with their markers removed, and the first and
    // last notices name no entry.
    EXPECT_EQ(notices_, (std::vector<Notice>{
                            {0x08000000, 4, 0, "(null)"},
                            {0x08000001, 1, 4, "a.dll"},
                            {0x08000002, 1, 4, "a.dll"},
                            {0x08000001, 2, 4, "data\\b.pak"},
                            {0x08000002, 2, 4, "data\\b.pak"},
                            {0x08000001, 3, 4, "setup.exe"},
                            {0x08000002, 3, 4, "setup.exe"},
                            {0x08000001, 4, 4, "tool.exe"},
                            {0x08000002, 4, 4, "tool.exe"},
                            {0x08000004, 4, 0, "(null)"},
                        }));
    EXPECT_EQ(test::ReadFileBytes(Work("a.dll")), "alpha");
    EXPECT_EQ(test::ReadFileBytes(Work("data\\b.pak")), "bravo");
    EXPECT_EQ(test::ReadFileBytes(Work("setup.exe")), "charlie");
    EXPECT_EQ(Recorded("a.dll"), DigestOf("alpha"));
    EXPECT_EQ(Recorded("data\\b.pak"), DigestOf("bravo"));
    // The "@" program tool.exe is recorded but the "/@" program setup.exe is not, which is the
    // only difference the two markers show here.
    EXPECT_EQ(Recorded("setup.exe"), "(none)") << "a run-once program is recorded by its run";
    EXPECT_EQ(Recorded("tool.exe"), DigestOf("delta"));
    // Both program kinds join the run list in list order, each with its path in the working
    // folder.
    EXPECT_EQ(RunPaths(), (std::vector<std::string>{Work("setup.exe"), Work("tool.exe")}));
    // The first run item points at the list's own third entry (index 2), the "/@setup.exe" one,
    // not at a copy of it.
    EXPECT_EQ(job_->RunList[0].entry, job_->NeedList[2].get());
    // After all four entries the current index equals the entry count.
    EXPECT_EQ(job_->CurrentIndex, 4);
    // For every entry neither the cached temp file nor a ".placing" scratch file beside the
    // destination remains.
    for (const char* name : {"a.dll", "data\\b.pak", "setup.exe", "tool.exe"}) {
        EXPECT_FALSE(platform::FileExists(Cache(std::string(name) + ".temp"))) << name;
        EXPECT_FALSE(platform::FileExists(Work(std::string(name) + ".placing"))) << name;
    }
}

// A read-only file already at the destination must not block the copy; its contents end up as the
// new bytes.
TEST_F(FilePlacementTest, AReadOnlyDestinationIsReplaced) {
    test::WriteFileBytes(Work("a.dll"), "old");
    platform::WriteAttributes(Work("a.dll"), platform::kAttributeReadOnly);
    Downloaded("a.dll", "new");

    EXPECT_TRUE(job_->PlaceFiles());
    EXPECT_EQ(test::ReadFileBytes(Work("a.dll")), "new");
}

// The module file and the host file keep their old bytes; the new ones go beside them with
// ".update" in place of the extension, e.g. HOST.EXE gives HOST.update.
TEST_F(FilePlacementTest, TheModuleAndTheHostGetPendingCopiesInstead) {
    // The stage harness loads the module from the test folder, where the job works too.
    const WorkPathValues paths = CurrentWorkPaths();
    // Without this precondition the module entry would be placed as an ordinary file and the
    // checks below would mean nothing, so the test stops here.
    ASSERT_EQ(paths.workDir + "RaVuviraZut.dll", paths.modulePath);
    test::WriteFileBytes(Work("RaVuviraZut.dll"), "running module");
    test::WriteFileBytes(Work("HOST.EXE"), "running host");
    Downloaded("RaVuviraZut.dll", "new module");
    Downloaded("HOST.EXE", "new host");

    EXPECT_TRUE(job_->PlaceFiles());

    EXPECT_EQ(test::ReadFileBytes(Work("RaVuviraZut.dll")), "running module");
    EXPECT_EQ(test::ReadFileBytes(Work("RaVuviraZut.update")), "new module");
    EXPECT_EQ(test::ReadFileBytes(Work("HOST.update")), "new host");
    // The module entry is recorded with its new digest even though only its pending copy was
    // written.
    EXPECT_EQ(Recorded("RaVuviraZut.dll"), DigestOf("new module"));
    const std::string moduleCopy = Work("RaVuviraZut.update");
    // The job log gives the path of the pending copy, and the error log adds the entry it came
    // from.
    EXPECT_NE(JobLogText().find("Self Update: " + moduleCopy + "\n"), std::string::npos)
        << JobLogText();
    EXPECT_NE(ErrorLogText().find("Self Update: " + moduleCopy + " File: RaVuviraZut.dll"),
              std::string::npos)
        << ErrorLogText();
}

// Only the middle entry's bytes miss their listed digest, so the first entry is placed before the
// stage raises and the third is never reached.
TEST_F(FilePlacementTest, ADamagedFileStopsTheStageAndIsDeleted) {
    Downloaded("a.dll", "alpha");
    Downloaded("sub\\b.dll", "not what was listed", DigestOf("bravo"));
    Downloaded("c.dll", "charlie");

    // ErrorUpdateOf gives the code and message of what PlaceFiles raised, for comparison with a
    // Raised value.
    const auto raised = test::ErrorUpdateOf([&] { job_->PlaceFiles(); });

    EXPECT_EQ(raised, (Raised{kFailed, kDamaged + "b.dll"}));
    EXPECT_EQ(test::ReadFileBytes(Work("a.dll")), "alpha") << "what was placed stays";
    // The damaged file is not placed and its temp file is deleted, unlike a failed copy, whose
    // temp file is kept.
    EXPECT_FALSE(platform::FileExists(Work("sub\\b.dll")));
    EXPECT_FALSE(platform::FileExists(Cache("sub\\b.dll.temp")));
    EXPECT_TRUE(platform::FileExists(Cache("c.dll.temp"))) << "later entries are not touched";
    // The logged line gives the digest of the actual bytes first, then the listed digest, then the
    // entry name with its folder.
    const std::string line = "Md5 Check Error " + DigestOf("not what was listed") + "<>" +
                             DigestOf("bravo") + " :sub\\b.dll";
    EXPECT_NE(JobLogText().find(line + "\n"), std::string::npos) << JobLogText();
    EXPECT_NE(ErrorLogText().find(line), std::string::npos) << ErrorLogText();
    // The job's current error code takes the raised code as well.
    EXPECT_EQ(job_->CurrentErrorCode(), kFailed);
}

TEST_F(FilePlacementTest, AnEntryThatWasNotDownloadedFailsTheStage) {
    // Clearing the flag after the helper ran leaves the temp file in place, so only the flag makes
    // the entry fail, with kFileFailed and the bare file name.
    Downloaded("sub\\a.dll", "alpha").Downloaded = false;
    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }),
              (Raised{kFileFailed, "a.dll"}));
}

TEST_F(FilePlacementTest, ACopyThatFailsNamesTheSystemErrorAndLeavesNoScratchFile) {
    // A folder where the file belongs cannot be replaced by it.
    platform::MakeFolders(Work("a.dll\\inside"));
    Downloaded("a.dll", "alpha");

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }),
              (Raised{kFailed, kNotUpdated + "a.dll"}));
    const std::string prefix = Cache("a.dll.temp") + "->" + Work("a.dll") + "[Copy File Failed] ";
    const std::string log = JobLogText();
    const auto at = log.find(prefix);
    ASSERT_NE(at, std::string::npos) << log;
    // Takes the text between the prefix and the end of that log line, the system error code, e.g.
    // "...[Copy File Failed] 5\n" gives "5". It has to be present and nonzero.
    const std::string code = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
    EXPECT_FALSE(code.empty());
    EXPECT_NE(code, "0");
    // The scratch copy beside the destination is removed, while the cached temp file stays.
    EXPECT_FALSE(platform::FileExists(Work("a.dll.placing")));
    EXPECT_TRUE(platform::FileExists(Cache("a.dll.temp"))) << "kept for the next job";
}

// "linked" in the working folder is a link to a folder outside it; placing "linked\\a.dll" has to
// fail rather than write through the link.
TEST_F(FilePlacementTest, ADestinationReachedThroughALinkIsRefusedAndNothingOutsideChanges) {
    test::TempFolder outside;
    test::WriteFileBytes(outside / "a.dll", "outside");
    // An empty result means no link could be made, and without one the test has nothing to check.
    if (test::MakeLink(Work("linked"), outside.Path(), true).empty()) {
        GTEST_SKIP() << "this system makes no links";
    }
    Downloaded("linked\\a.dll", "alpha");

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }),
              (Raised{kFailed, kNotUpdated + "a.dll"}));
    // The outside folder still holds exactly its one file with its first bytes.
    EXPECT_EQ(test::FolderContent(outside.Path()),
              (std::map<std::string, std::string>{{"a.dll", "outside"}}));
}

TEST_F(FilePlacementTest, AStopIsHeardBetweenEntriesOnly) {
    Downloaded("a.dll", "alpha");
    Downloaded("b.dll", "bravo");
    onNotice_ = [this](const Notice& notice) {
        if (notice.kind == 0x08000001) job_->RequestStop(false);
    };

    EXPECT_FALSE(job_->PlaceFiles());
    EXPECT_EQ(test::ReadFileBytes(Work("a.dll")), "alpha") << "the entry begun is finished";
    EXPECT_FALSE(platform::FileExists(Work("b.dll")));
}

// "!" marks an archive entry. With one stored item the archive is unpacked without a digest check,
// recorded under its listed digest and its temp deleted. With several items it is not recorded,
// and its temp is kept and listed in KeptArchives. Items unpack into the folder of the entry's
// name: "data\\!one.zip" into data and "!many.zip" into the working folder.
TEST_F(FilePlacementTest, ArchivesAreUnpackedBesideTheirNameAndRecordedOrKeptByEntryCount) {
    DownloadedArchive("data\\!one.zip", {{"one.txt", "single"}}, DigestOf("anything else"));
    // "bin/" is a folder item; stored forward slashes become backslashes on disk, as the expected
    // paths show.
    DownloadedArchive("!many.zip", {{"bin/", ""}, {"bin/a.txt", "first"}, {"b.txt", "second"}});
    notices_.clear();

    EXPECT_TRUE(job_->PlaceFiles());

    EXPECT_EQ(test::ReadFileBytes(Work("data\\one.txt")), "single")
        << "a single entry is unpacked without a digest check";
    EXPECT_EQ(test::ReadFileBytes(Work("bin\\a.txt")), "first");
    EXPECT_EQ(test::ReadFileBytes(Work("b.txt")), "second");
    EXPECT_EQ(Recorded("data\\one.zip"), DigestOf("anything else"));
    EXPECT_EQ(Recorded("many.zip"), "(none)");
    EXPECT_FALSE(platform::FileExists(Cache("data\\one.zip.temp")));
    EXPECT_TRUE(platform::FileExists(Cache("many.zip.temp")));
    EXPECT_EQ(job_->KeptArchives, (std::vector<std::string>{Cache("many.zip.temp")}));
    // Each archive gives one 0x04000000 notice with value 1 and its name without the "!".
    EXPECT_EQ(test::OfKinds(notices_, {0x04000000}),
              (std::vector<Notice>{{0x04000000, 1, 0, "data\\one.zip"},
                                   {0x04000000, 1, 0, "many.zip"}}));
}

// The archive unpacks under tools, but the run path is its first stored name joined to the working
// folder itself, so it points outside tools; "readme", stored second, is not run.
TEST_F(FilePlacementTest, TheFirstStoredNameOfAnArchiveToRunIsJoinedToTheWorkingFolder) {
    DownloadedArchive("tools\\!@setup.zip", {{"bin/setup.exe", "program"}, {"readme", "text"}});
    EXPECT_TRUE(job_->PlaceFiles());
    EXPECT_EQ(RunPaths(), (std::vector<std::string>{Work("bin\\setup.exe")}));
    EXPECT_EQ(test::ReadFileBytes(Work("tools\\bin\\setup.exe")), "program");
}

// The top-level HOST.EXE and module items also get pending ".update" copies in the working folder,
// though the archive's folder is sub. The expected HOST.update bytes show that "deeper/host.exe",
// being below the top, is not copied there.
TEST_F(FilePlacementTest, AnArchiveNamingTheHostOrTheModuleAlsoLeavesPendingCopies) {
    DownloadedArchive("sub\\!client.zip", {{"HOST.EXE", "new host"},
                                           {"RaVuviraZut.dll", "new module"},
                                           {"deeper/host.exe", "not at the top"}});
    EXPECT_TRUE(job_->PlaceFiles());
    EXPECT_EQ(test::ReadFileBytes(Work("HOST.update")), "new host");
    EXPECT_EQ(test::ReadFileBytes(Work("RaVuviraZut.update")), "new module");
    EXPECT_EQ(test::ReadFileBytes(Work("sub\\HOST.EXE")), "new host") << "unpacked in place too";
    // The scratch folder used while unpacking is gone from the cache afterwards.
    EXPECT_FALSE(platform::FolderExists(Cache("\\temp"))) << "the scratch folder is removed";
}

// One way an archive entry fails: what it holds, whether its listed digest is wrong, what it
// raises and whether its temp file stays.
struct FailedArchiveCase {
    const char* what;
    std::vector<test::ZipItem> items;  // none: not an archive at all
    bool wrongDigest;
    Raised raised;
    bool tempStays;
};

class FailedArchiveTest : public FilePlacementTest,
                          public ::testing::WithParamInterface<FailedArchiveCase> {};

TEST_P(FailedArchiveTest, FailsWithItsCodeAndLogsTheUnzipErrorLines) {
    const FailedArchiveCase& failure = GetParam();
    // An empty digest makes Downloaded list the digest of the bytes themselves.
    const std::string digest = failure.wrongDigest ? DigestOf("something else") : std::string();
    // With no items the bytes are plain text matching their digest, so the failure can only come
    // from unpacking.
    if (failure.items.empty()) {
        Downloaded("pkg\\!p.zip", "matches its digest, but is no archive", digest);
    } else {
        DownloadedArchive("pkg\\!p.zip", failure.items, digest);
    }

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }), failure.raised);

    EXPECT_EQ(platform::FileExists(Cache("pkg\\p.zip.temp")), failure.tempStays);
    // The message appears as a line of its own in the job log, and in the error log after "[Unzip
    // Err]" and before the entry name.
    EXPECT_NE(JobLogText().find(failure.raised.message + "\n"), std::string::npos) << JobLogText();
    EXPECT_NE(ErrorLogText().find("[Unzip Err]" + failure.raised.message + " File: pkg\\p.zip"),
              std::string::npos)
        << ErrorLogText();
    EXPECT_EQ(job_->CurrentErrorCode(), failure.raised.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedArchiveTest,
    ::testing::Values(
        FailedArchiveCase{"several entries, wrong digest", {{"a", "1"}, {"b", "2"}, {"c", "3"}},
                          true, {kFileFailed, "p.zip"}, false},
        FailedArchiveCase{"no archive", {}, false, {kUnpackFailed, "p.zip"}, true}),
    [](const auto& info) {
        // Test names allow only letters, digits and underscores, so every other character becomes
        // '_', e.g. "no archive" gives "no_archive".
        std::string name = info.param.what;
        for (char& c : name) {
            // The cast to unsigned char keeps isalnum defined for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

TEST_F(FilePlacementTest, AnArchiveWithAnUnsafeEntryPlacesNothingOfIt) {
    // "../evil.txt" points above the target folder, so the whole archive is refused; not even
    // "ok.txt", stored first, is placed.
    DownloadedArchive("!p.zip", {{"ok.txt", "1"}, {"../evil.txt", "2"}});
    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }), (Raised{kUnpackFailed, "p.zip"}));
    EXPECT_FALSE(platform::FileExists(Work("ok.txt")));
    EXPECT_FALSE(platform::FileExists(Work("..\\evil.txt")));
    // The logged line joins the temp path and the entry name without its "!".
    const std::string line = Cache("p.zip.temp") + "->p.zip[UnZip File Failed] ";
    EXPECT_NE(JobLogText().find(line), std::string::npos) << JobLogText();
}

// "应用补丁失败:" and "找不到PatchPkg函数" in code page 936.
const std::string kPatchFailed = "\xD3\xA6\xD3\xC3\xB2\xB9\xB6\xA1\xCA\xA7\xB0\xDC:";
// kPatchFailed is followed by the patch file's name; kNoPatchEngine is raised with nothing added.
const std::string kNoPatchEngine = "\xD5\xD2\xB2\xBB\xB5\xBD" "PatchPkg" "\xBA\xAF\xCA\xFD";

// Patch entries with the patch engine built beside the component, copied next to this program
// where the binding looks for it.
class PatchPlacementTest : public FilePlacementTest {
protected:
    void TearDown() override {
        // Unloads before deleting the file that InstallEngine copied, so the next test starts with
        // no engine present.
        UnloadPatchEngine();
        platform::RemoveFile(EnginePath());
        FilePlacementTest::TearDown();
    }
    static std::string EnginePath() {
        return test::ProgramFolder() + platform::LibraryFileName("vekpatch.dll");
    }
    static void InstallEngine() {
        ASSERT_TRUE(platform::CopyFileTo(test::PathFromEnvironment("VU_PATCH_ENGINE"),
                                         EnginePath(), true));
    }
    // "res.dat" in the working folder, and the entry of its patch, downloaded.
    void PatchEntryFor(const std::string& caseName) {
        // An entry named "X.p|Y" is a patch: its file Y is placed in folder "X.p" and applied to
        // X, here "res.dat.p\\res.pat" onto res.dat.
        test::WriteFileBytes(Work("res.dat"), test::FixtureBytes(caseName, "old"));
        Downloaded("res.dat.p|res.pat", test::FixtureBytes(caseName, "patch"));
    }
    // The engine writes this log in the working folder; each line gives its result, the source
    // file and the patch file.
    std::string PatchLog() { return test::ReadFileBytes(Work("vekpatch.log")); }
};

// After the patch is applied, res.dat holds the fixture's new bytes, the "res.dat.p" folder is
// removed and the entry is recorded under the patch's digest.
TEST_F(PatchPlacementTest, APatchEntryIsAppliedToItsTargetThenItsFolderGoes) {
    InstallEngine();
    PatchEntryFor("many_windows");
    notices_.clear();

    EXPECT_TRUE(job_->PlaceFiles());

    EXPECT_TRUE(test::ReadFileBytes(Work("res.dat")) == test::FixtureBytes("many_windows", "new"));
    EXPECT_FALSE(platform::FolderExists(Work("res.dat.p")));
    EXPECT_EQ(Recorded("res.dat.p|res.pat"), DigestOf(test::FixtureBytes("many_windows", "patch")));
    // The patch's 0x04000000 notice carries value 2 and the patch path under its folder.
    EXPECT_EQ(test::OfKinds(notices_, {0x04000000}),
              (std::vector<Notice>{{0x04000000, 2, 0, "res.dat.p\\res.pat"}}));
    EXPECT_EQ(PatchLog(), "PatchPkg Result:0\tsourceFile:" + Work("res.dat") +
                              "\tpatchFile:" + Work("res.dat.p\\res.pat") + "\r\n");
    // The engine is loaded for each patch entry and unloaded once the entry is done.
    EXPECT_FALSE(PatchEngineLoaded()) << "unloaded after each entry";
}

// No gone.dat exists, so the engine gives a negative result. The entry fails with kFailed and the
// patch name, its folder and temp file are removed, and nothing is recorded.
TEST_F(PatchPlacementTest, ANegativeResultFailsTheEntryAndRemovesThePatch) {
    InstallEngine();
    Downloaded("gone.dat.p|gone.pat", test::FixtureBytes("many_windows", "patch"));

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }),
              (Raised{kFailed, kPatchFailed + "gone.pat"}));
    EXPECT_FALSE(platform::FolderExists(Work("gone.dat.p")));
    EXPECT_FALSE(platform::FileExists(Cache("gone.dat.p\\gone.pat.temp")));
    EXPECT_EQ(Recorded("gone.dat.p|gone.pat"), "(none)");
    // rfind with position 0 checks that the log begins with a negative result.
    EXPECT_EQ(PatchLog().rfind("PatchPkg Result:-", 0), 0u) << PatchLog();
}

// With no engine installed the stage raises kNoPatchEngine and res.dat keeps its old bytes.
TEST_F(PatchPlacementTest, WithoutTheEngineAPatchEntryFailsBeforeAnythingIsApplied) {
    PatchEntryFor("many_windows");
    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->PlaceFiles(); }), (Raised{kFailed, kNoPatchEngine}));
    EXPECT_TRUE(test::ReadFileBytes(Work("res.dat")) == test::FixtureBytes("many_windows", "old"));
}

// An archive in the patch form is unpacked into "res.dat.p", and the "res.pat" it holds is then
// applied to res.dat.
TEST_F(PatchPlacementTest, APatchArchiveIsUnpackedThenApplied) {
    InstallEngine();
    test::WriteFileBytes(Work("res.dat"), test::FixtureBytes("many_windows", "old"));
    // The archive holds the patch file under the entry's own file name.
    DownloadedArchive("!res.dat.p|res.pat",
                      {{"res.pat", test::FixtureBytes("many_windows", "patch")}});

    EXPECT_TRUE(job_->PlaceFiles()) << JobLogText();
    EXPECT_TRUE(test::ReadFileBytes(Work("res.dat")) == test::FixtureBytes("many_windows", "new"));
    EXPECT_FALSE(platform::FolderExists(Work("res.dat.p")));
    EXPECT_NE(Recorded("res.dat.p|res.pat"), "(none)");
}

}  // namespace
}  // namespace vu
