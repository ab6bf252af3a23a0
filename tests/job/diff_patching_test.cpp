// The differential patch stage on a patch list in the package folder: its switch, a missing
// list, patches applied with the engine (blank entries, failures that do not stop the batch),
// new files moved into place, deletions, the folders removed on success, and listed paths that
// would lead out of the working folder.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "engines/patch_engine.h"
#include "helpers/environment_path.h"
#include "helpers/links.h"
#include "helpers/patch_fixtures.h"
#include "job/stage_harness.h"
#include "platform/dynamic_library.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "support/folder_tree.h"
#include "support/path_helpers.h"

namespace vu {
namespace {

using test::DigestOf;
using test::Notice;
using test::Raised;

constexpr std::int32_t kFailed = 0x0E000001;
constexpr std::int32_t kPatchFailed = 0x0E001000;
constexpr std::int32_t kSourceMissing = 0x0E001002;
// Notice kinds: one begin and one end around the batch, and one item notice per handled entry
// carrying its position and its section's count; after a failing batch no end notice is sent.
constexpr std::int32_t kBegin = 0x06000001;
constexpr std::int32_t kItem = 0x06000000;
constexpr std::int32_t kEnd = 0x06000002;
// "找不到PatchPkg函数" in code page 936.
const std::string kNoPatchEngine = "\xD5\xD2\xB2\xBB\xB5\xBD" "PatchPkg" "\xBA\xAF\xCA\xFD";

// The diagnostic log lives in the host executable's folder, outside the working folder, so SetUp
// and TearDown delete it to keep one test's lines out of the next test's expectations.
std::string PatchDiagnosticLogPath() { return HostExecutableFolder() + "vekpatch_log.log"; }

// Fixture for the stage: each test gets a job, helpers that lay out lists, fixture files and
// patches under the working folder, and readers for the logs and records the stage leaves.
class DiffPatchTest : public test::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        platform::RemoveFile(PatchDiagnosticLogPath());
        // 0x000F is one of the switch values the switch cases show running the stage, so every
        // test starts with the stage on; the switch test builds its own job over this one.
        NewDiffJob(0x000F);
    }
    void TearDown() override {
        // The engine is unloaded before its copied library file is removed, so no loaded module
        // holds the file while it is deleted.
        UnloadPatchEngine();
        platform::RemoveFile(EnginePath());
        platform::RemoveFile(PatchDiagnosticLogPath());
        StageTest::TearDown();
    }

    // A job whose request carries this DiffPatch switch; listUrl may name a working subfolder.
    void NewDiffJob(std::uint16_t diffPatch,
                    const std::string& listUrl = "http://files.test/upd/plist.txt") {
        NewJob(listUrl, 0);
        // The request is read out, changed and handed back, so DiffPatch is the only field this
        // alters.
        UpdateRequest request = job_->Request();
        request.DiffPatch = diffPatch;
        job_->TakeRequest(request);
        // Notices from building the job are dropped, so the expected notice lists hold only the
        // stage's own.
        notices_.clear();
    }

    // The engine library is placed in the program folder under the platform's library file name
    // for vekpatch.
    static std::string EnginePath() {
        return test::ProgramFolder() + platform::LibraryFileName("vekpatch.dll");
    }
    // Copies the engine named by the VU_PATCH_ENGINE environment variable into place, overwriting
    // any earlier copy; tests that skip this run the stage with no engine to load.
    static void InstallEngine() {
        ASSERT_TRUE(platform::CopyFileTo(test::PathFromEnvironment("VU_PATCH_ENGINE"),
                                         EnginePath(), true));
    }

    // The patch list, its lines joined with CR LF.
    void WriteList(const std::vector<std::string>& lines) {
        std::string text;
        // Every line, the last one included, ends in CR LF; an empty vector gives an empty list
        // file.
        for (const auto& line : lines) text += line + "\r\n";
        platform::MakeFolders(Work("pkg"));
        // The list always goes to pkg\diff_LS.dat, the file the stage reads, as the error line
        // expected without an engine shows.
        test::WriteFileBytes(Work("pkg\\diff_LS.dat"), text);
    }
    // The fixture's old file at target and its patch at patch, both below the working folder.
    void PatchCase(const std::string& caseName, const std::string& target,
                   const std::string& patch) {
        platform::MakeFolders(Work("pkg"));
        // The target's own folder is created as well, so targets in subfolders such as data\a.txt
        // can be written.
        platform::MakeFolders(FolderOfPath(Work(target)));
        test::WriteFileBytes(Work(target), test::FixtureBytes(caseName, "old"));
        test::WriteFileBytes(Work(patch), test::FixtureBytes(caseName, "patch"));
    }
    bool IsPatched(const std::string& caseName, const std::string& target) {
        // True only when the target now holds the fixture's new bytes exactly; a missing target
        // reads as different bytes.
        return test::ReadFileBytes(Work(target)) == test::FixtureBytes(caseName, "new");
    }
    std::string Recorded(const std::string& name) {
        // Reads the job's record in the Files section of its file list; "(none)" marks a missing
        // entry, since no recorded digest can equal it.
        return job_->FileListIni->ReadString("Files", name, "(none)");
    }
    static std::string DiagnosticText() { return test::ReadFileBytes(PatchDiagnosticLogPath()); }
    // The engine's per-item result log, written in the working folder, one line per patched entry.
    std::string PatchLog() const { return test::ReadFileBytes(Work("vekpatch.log")); }
    std::optional<Raised> Apply() {
        // Runs the stage and captures what it raises; the escape cases show an empty optional when
        // the stage raises nothing.
        return test::ErrorUpdateOf([&] { job_->ApplyDiffPatches(); });
    }
};

// One switch case: the DiffPatch value, whether pkg exists, and whether the stage is expected to
// run.
struct SwitchCase {
    std::uint16_t diffPatch;
    bool withPackage;  // "pkg" exists, without a list
    bool runs;
};

class DiffPatchSwitchTest : public DiffPatchTest,
                            public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(DiffPatchSwitchTest, TheStageRunsOnlyWhenSwitchedOnAndNeedsTheList) {
    const SwitchCase& c = GetParam();
    NewDiffJob(c.diffPatch);
    if (c.withPackage) platform::MakeFolders(Work("pkg"));

    // The return value is the negation of runs: true when the switch keeps the stage from running,
    // false when it runs but finds no list in pkg.
    EXPECT_EQ(job_->ApplyDiffPatches(), !c.runs);

    // A stage that runs creates tmp and writes only its start line, yet sends no notice, loads no
    // engine and leaves pkg as it found it.
    EXPECT_EQ(platform::FolderExists(Work("tmp")), c.runs);
    EXPECT_EQ(DiagnosticText(), c.runs ? "DiffPatch Start...\r\n" : "");
    EXPECT_EQ(notices_, std::vector<Notice>{});
    EXPECT_EQ(platform::FolderExists(Work("pkg")), c.withPackage);
    EXPECT_FALSE(PatchEngineLoaded());
}

// 0x000F, 0xFFFF and 0x001F run while 0x0007, 0x000E and 0x0000 do not; every running value has
// all four bits of 0x000F set, and each idle one lacks at least one of them.
INSTANTIATE_TEST_SUITE_P(Values, DiffPatchSwitchTest,
                         ::testing::Values(SwitchCase{0x000F, false, true},
                                           SwitchCase{0xFFFF, false, true},
                                           SwitchCase{0x001F, true, true},
                                           SwitchCase{0x0007, false, false},
                                           SwitchCase{0x000E, true, false},
                                           SwitchCase{0x0000, false, false}));

// The list and patch are in place but no engine is installed, so the stage fails before its begin
// notice and the target keeps its old bytes.
TEST_F(DiffPatchTest, WithoutTheEngineTheStageFailsBeforeAnyItem) {
    PatchCase("small_edit", "a.txt", "pkg\\a.pat");
    WriteList({"[Patch]", "a.txt=pkg\\a.pat"});

    EXPECT_EQ(Apply(), (Raised{kFailed, kNoPatchEngine}));

    EXPECT_EQ(notices_, std::vector<Notice>{});
    EXPECT_FALSE(IsPatched("small_edit", "a.txt"));
    // The diagnostic log gets the start line and then the failed load, and the error log names the
    // list file the stage was working on.
    EXPECT_EQ(DiagnosticText(), "DiffPatch Start...\r\nnot LoadVEKDll\r\n");
    EXPECT_NE(ErrorLogText().find("Cannot LoadVEKDll, filename: " + Work("pkg\\diff_LS.dat")),
              std::string::npos)
        << ErrorLogText();
}

// Values that are only spaces or a tab are skipped without a notice or a patch, yet still count:
// b.txt is item 2 of 3.
TEST_F(DiffPatchTest, ABlankPatchValueIsSkippedButCounted) {
    InstallEngine();
    PatchCase("small_edit", "b.txt", "pkg\\b.pat");
    WriteList({"[Patch]", "a.txt=   ", "b.txt=pkg\\b.pat", "c.txt=\t"});

    EXPECT_TRUE(job_->ApplyDiffPatches());

    EXPECT_EQ(notices_, (std::vector<Notice>{{kBegin, 0, 0, "(null)"},
                                             {kItem, 2, 3, Work("b.txt")},
                                             {kEnd, 0, 0, "(null)"}}));
    EXPECT_TRUE(IsPatched("small_edit", "b.txt"));
    // One engine log line for the one patched entry, with result 0 and both full paths.
    EXPECT_EQ(PatchLog(), "PatchPkg Result:0\tsourceFile:" + Work("b.txt") +
                              "\tpatchFile:" + Work("pkg\\b.pat") + "\r\n");
}

TEST_F(DiffPatchTest, AFailingPatchDoesNotStopTheBatchButFailsItAtTheEnd) {
    InstallEngine();
    PatchCase("small_edit", "good.txt", "pkg\\good.pat");
    // lost.txt itself is never written, so the engine has no source to apply lost.pat to and that
    // item fails.
    test::WriteFileBytes(Work("pkg\\lost.pat"), test::FixtureBytes("multi_window", "patch"));
    test::WriteFileBytes(Work("pkg\\new.txt"), "new file");
    test::WriteFileBytes(Work("unwanted.txt"), "unwanted");
    // good.txt lists its patch with a forward slash; [Result] gives each target a digest to record
    // once it is patched.
    WriteList({"[Patch]", "lost.txt=pkg\\lost.pat", "good.txt=pkg/good.pat",
               "[Result]", "lost.txt=11111111111111111111111111111111",
               "good.txt=22222222222222222222222222222222",
               "[New]", "sub\\moved.txt=pkg\\new.txt",
               "[Del]", "unwanted.txt="});

    // The patch failure code comes with empty text, raised only after the remaining items and the
    // move have run.
    EXPECT_EQ(Apply(), (Raised{kPatchFailed, ""}));

    // Both patch items are notified, then the single [New] move as item 1 of 1; no end notice
    // follows the failed batch.
    EXPECT_EQ(notices_, (std::vector<Notice>{{kBegin, 0, 0, "(null)"},
                                             {kItem, 1, 2, Work("lost.txt")},
                                             {kItem, 2, 2, Work("good.txt")},
                                             {kItem, 1, 1, "pkg\\new.txt"}}));
    EXPECT_TRUE(IsPatched("small_edit", "good.txt"));
    const std::string log = PatchLog();
    // The failing item's line comes first in the engine log and shows a negative result.
    EXPECT_EQ(log.rfind("PatchPkg Result:-", 0), 0u) << log;
    EXPECT_NE(log.find("\r\nPatchPkg Result:0\tsourceFile:" + Work("good.txt") +
                       "\tpatchFile:" + Work("pkg\\good.pat") + "\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(Recorded("pkg/good.pat"), "22222222222222222222222222222222")
        << "recorded under the patch value as listed";
    // The failed item gets no record, even though [Result] lists a digest for it.
    EXPECT_EQ(Recorded("pkg\\lost.pat"), "(none)");
    // The move from [New] ran despite the earlier failure, while [Del], the list and tmp are left
    // untouched.
    EXPECT_EQ(test::ReadFileBytes(Work("sub\\moved.txt")), "new file");
    EXPECT_TRUE(platform::FileExists(Work("unwanted.txt"))) << "Del waits for a whole success";
    EXPECT_TRUE(platform::FileExists(Work("pkg\\diff_LS.dat")));
    EXPECT_TRUE(platform::FolderExists(Work("tmp")));
    EXPECT_FALSE(PatchEngineLoaded());
}

// A missing [New] source ends the moves there: b.txt and c.txt are never moved, and the raised
// text is the source as listed.
TEST_F(DiffPatchTest, AMissingNewSourceEndsTheMoves) {
    InstallEngine();
    WriteList({"[New]", "a.txt=pkg\\missing.txt", "b.txt=pkg\\b.txt", "c.txt=pkg\\c.txt"});
    test::WriteFileBytes(Work("pkg\\b.txt"), "b");
    test::WriteFileBytes(Work("pkg\\c.txt"), "c");

    EXPECT_EQ(Apply(), (Raised{kSourceMissing, "pkg\\missing.txt"}));

    // Only item notices are kept; the missing source is still notified as item 1 of 3.
    EXPECT_EQ(test::OfKinds(notices_, {kItem}),
              (std::vector<Notice>{{kItem, 1, 3, "pkg\\missing.txt"}}));
    EXPECT_FALSE(platform::FileExists(Work("b.txt")));
    EXPECT_FALSE(platform::FileExists(Work("c.txt")));
    EXPECT_EQ(DiagnosticText(),
              "DiffPatch Start...\r\n[(Copy)ErrNoFile]" + Work("pkg\\missing.txt") + "\r\n");
    EXPECT_FALSE(PatchEngineLoaded());
}

// A read-only file at the target is replaced by the move, and no .bak copy is left behind.
TEST_F(DiffPatchTest, AMoveOntoAReadOnlyFileReplacesIt) {
    InstallEngine();
    test::WriteFileBytes(Work("locked.txt"), "old");
    ASSERT_TRUE(platform::WriteAttributes(Work("locked.txt"), platform::kAttributeReadOnly));
    WriteList({"[New]", "locked.txt=pkg\\locked.txt"});
    test::WriteFileBytes(Work("pkg\\locked.txt"), "new");

    EXPECT_TRUE(job_->ApplyDiffPatches());

    EXPECT_EQ(test::ReadFileBytes(Work("locked.txt")), "new");
    EXPECT_FALSE(platform::FileExists(Work("locked.txt.bak")));
}

// A folder at the first target makes that move fail; the next move still runs, and the raised text
// names the failed source, which stays in pkg.
TEST_F(DiffPatchTest, AFailedMoveIsLoggedAndFailsTheBatchWhileLaterMovesRun) {
    InstallEngine();
    platform::MakeFolders(Work("taken"));  // a folder where the file should go
    WriteList({"[New]", "taken=pkg\\a.txt", "b.txt=pkg\\b.txt"});
    test::WriteFileBytes(Work("pkg\\a.txt"), "a");
    test::WriteFileBytes(Work("pkg\\b.txt"), "b");

    EXPECT_EQ(Apply(), (Raised{kPatchFailed, "pkg\\a.txt"}));

    EXPECT_EQ(test::ReadFileBytes(Work("b.txt")), "b");
    EXPECT_TRUE(platform::FileExists(Work("pkg\\a.txt")));
    EXPECT_EQ(DiagnosticText(), "DiffPatch Start...\r\n[(Copy)Err]" + Work("pkg\\a.txt") + "->" +
                                    Work("taken") + "[4294967295]\r\n");
}

// Covers all four sections: two patches, one into a subfolder listed with a forward slash, a move
// into a new folder, a read-only file to delete and a listed file that does not exist.
TEST_F(DiffPatchTest, ASuccessfulBatchPatchesMovesDeletesAndRemovesItsFolders) {
    InstallEngine();
    PatchCase("small_edit", "data\\a.txt", "pkg\\a.pat");
    PatchCase("multi_window", "b.bin", "pkg\\b.pat");
    test::WriteFileBytes(Work("pkg\\new.txt"), "new file");
    test::WriteFileBytes(Work("old.txt"), "old");
    ASSERT_TRUE(platform::WriteAttributes(Work("old.txt"), platform::kAttributeReadOnly));
    // tmp is created beforehand with a file in it, to show that success removes the folder along
    // with its content.
    platform::MakeFolders(Work("tmp"));
    test::WriteFileBytes(Work("tmp\\scratch"), "scratch");
    WriteList({"[Patch]", "data/a.txt=pkg\\a.pat", "b.bin=pkg\\b.pat",
               "[Result]", "data/a.txt=33333333333333333333333333333333",
               "[New]", "added\\new.txt=pkg\\new.txt",
               "[Del]", "old.txt=", "never.txt="});

    // never.txt does not exist, yet its deletion entry does not fail the batch.
    EXPECT_TRUE(job_->ApplyDiffPatches());

    // On success the end notice follows the items, with no extra notices for the deletions.
    EXPECT_EQ(notices_, (std::vector<Notice>{{kBegin, 0, 0, "(null)"},
                                             {kItem, 1, 2, Work("data\\a.txt")},
                                             {kItem, 2, 2, Work("b.bin")},
                                             {kItem, 1, 1, "pkg\\new.txt"},
                                             {kEnd, 0, 0, "(null)"}}));
    EXPECT_TRUE(IsPatched("small_edit", "data\\a.txt"));
    EXPECT_TRUE(IsPatched("multi_window", "b.bin"));
    // The digest listed under data/a.txt is recorded under its patch value pkg\a.pat.
    EXPECT_EQ(Recorded("pkg\\a.pat"), "33333333333333333333333333333333");
    EXPECT_EQ(Recorded("pkg\\b.pat"), "(none)") << "no Result listed";
    EXPECT_EQ(test::ReadFileBytes(Work("added\\new.txt")), "new file");
    EXPECT_FALSE(platform::FileExists(Work("old.txt")));
    EXPECT_FALSE(platform::FolderExists(Work("tmp")));
    // Success removes pkg, the list inside it included, and tmp.
    EXPECT_FALSE(platform::FolderExists(Work("pkg")));
    EXPECT_EQ(DiagnosticText(), "DiffPatch Start...\r\n") << "the other lines are switched off";
    EXPECT_FALSE(PatchEngineLoaded());
}

TEST_F(DiffPatchTest, AStopRequestEndsTheBatchBeforeTheNextItem) {
    InstallEngine();
    PatchCase("small_edit", "a.txt", "pkg\\a.pat");
    PatchCase("small_edit", "b.txt", "pkg\\b.pat");
    WriteList({"[Patch]", "a.txt=pkg\\a.pat", "b.txt=pkg\\b.pat"});
    // The stop is requested from inside the first item notice, while a.txt is being handled.
    onNotice_ = [&](const Notice& notice) {
        if (notice.kind == kItem) job_->RequestStop(false);
    };

    // A stopped batch returns false: a.txt is already patched, b.txt never is, pkg is kept and the
    // engine is still unloaded.
    EXPECT_FALSE(job_->ApplyDiffPatches());

    EXPECT_TRUE(IsPatched("small_edit", "a.txt"));
    EXPECT_FALSE(IsPatched("small_edit", "b.txt"));
    EXPECT_TRUE(platform::FolderExists(Work("pkg")));
    EXPECT_FALSE(PatchEngineLoaded());
}

// linked is a directory link inside the working folder pointing to a folder outside it; no patch,
// move or deletion may reach through it.
TEST_F(DiffPatchTest, PathsReachedThroughALinkAreRefusedAndNothingOutsideChanges) {
    InstallEngine();
    test::TempFolder outside;
    test::WriteFileBytes(outside / "a.txt", test::FixtureBytes("small_edit", "old"));
    test::WriteFileBytes(outside / "d.txt", "keep");
    // MakeLink returns an empty result when it cannot make a link; the test is then skipped rather
    // than failed.
    if (test::MakeLink(Work("linked"), outside.Path(), true).empty()) {
        GTEST_SKIP() << "this system makes no links";
    }
    PatchCase("small_edit", "inside.txt", "pkg\\a.pat");
    test::WriteFileBytes(Work("pkg\\n.txt"), "new");
    WriteList({"[Patch]", "linked\\a.txt=pkg\\a.pat", "inside.txt=pkg\\a.pat",
               "[New]", "linked\\n.txt=pkg\\n.txt"});
    const auto before = test::FolderContent(outside.Path());

    // The refused move fails the batch with its source as text; the refused patch is logged as
    // Refused, and inside.txt, listed after it, is still patched.
    EXPECT_EQ(Apply(), (Raised{kPatchFailed, "pkg\\n.txt"}));

    EXPECT_EQ(test::FolderContent(outside.Path()), before);
    EXPECT_TRUE(IsPatched("small_edit", "inside.txt"));
    EXPECT_NE(ErrorLogText().find("Refused " + Work("linked\\a.txt")), std::string::npos)
        << ErrorLogText();

    // A deletion through the link is skipped, and a package folder that is a link is not
    // emptied: the batch itself succeeds.
    platform::RemoveFile(Work("pkg\\diff_LS.dat"));
    // Second part: pkg is replaced by a link to the outside folder, which now holds a list whose
    // only entry deletes through linked.
    DeleteFolderTree(Work("pkg\\"), true);
    test::WriteFileBytes(outside / "diff_LS.dat", "[Del]\r\nlinked\\d.txt=\r\n");
    ASSERT_FALSE(test::MakeLink(Work("pkg"), outside.Path(), true).empty());
    const auto withList = test::FolderContent(outside.Path());

    // The stage succeeds, yet the outside folder, its list included, stays as it was, and the
    // error log records pkg being refused.
    EXPECT_TRUE(job_->ApplyDiffPatches());

    EXPECT_EQ(test::FolderContent(outside.Path()), withList);
    EXPECT_NE(ErrorLogText().find("Refused " + Work("pkg")), std::string::npos) << ErrorLogText();
}

// Listed paths that would lead out of the working folder: each is refused with an error line and
// nothing outside is touched. A refused patch or move fails the batch; a refused deletion is
// only skipped.
struct EscapeCase {
    const char* name;
    std::vector<std::string> list;
    // What Apply should raise; std::nullopt for a batch that succeeds despite the refusal.
    std::optional<Raised> raised;
};

class DiffPatchEscapeTest : public DiffPatchTest,
                            public ::testing::WithParamInterface<EscapeCase> {
protected:
    // Every file and folder of the test's folder except the job's own.
    std::map<std::string, std::string> ContentOutsideJob() const {
        std::map<std::string, std::string> content = test::FolderContent(folder_.Path());
        // Drops every entry whose key starts with "job", the folder the job works in, so only the
        // test folder's other files are compared.
        std::erase_if(content, [](const auto& item) { return item.first.rfind("job", 0) == 0; });
        return content;
    }
};

TEST_P(DiffPatchEscapeTest, APathLeavingTheWorkingFolderIsRefused) {
    const EscapeCase& c = GetParam();
    // The job works in "job\" of the test's folder, so "..\" names the test's own files.
    NewDiffJob(0x000F, "http://files.test/upd/plist.txt#job");
    ASSERT_EQ(WorkDir(), folder_ / "job\\");
    InstallEngine();
    // An old file and its matching patch sit just outside the job folder, within reach of a "..\"
    // path.
    test::WriteFileBytes(folder_ / "outside.txt", test::FixtureBytes("small_edit", "old"));
    test::WriteFileBytes(folder_ / "outside.pat", test::FixtureBytes("small_edit", "patch"));
    PatchCase("small_edit", "inside.txt", "pkg\\inside.pat");
    test::WriteFileBytes(Work("pkg\\new.txt"), "new");
    WriteList(c.list);
    // Snapshot taken after the list is written, so only changes made by the stage show up.
    const auto outsideBefore = ContentOutsideJob();

    EXPECT_EQ(Apply(), c.raised);

    // Whatever the case, nothing outside the job folder changes and the error log carries the
    // refusal line.
    EXPECT_EQ(ContentOutsideJob(), outsideBefore);
    EXPECT_NE(ErrorLogText().find("Path leaving the working folder in the patch list: "),
              std::string::npos)
        << ErrorLogText();
    EXPECT_TRUE(IsPatched("small_edit", "inside.txt")) << "other items still run";
}

// One case per kind of path: a "..\" patch target, a "../" patch file, a "..\" move target, a
// "..\" move source, and deletions by "..\" and by a drive path; moves raise their source as
// listed, patches raise empty text, deletions raise nothing.
INSTANTIATE_TEST_SUITE_P(
    Lists, DiffPatchEscapeTest,
    ::testing::Values(
        EscapeCase{"PatchSource",
                   {"[Patch]", "..\\outside.txt=pkg\\inside.pat", "inside.txt=pkg\\inside.pat"},
                   Raised{kPatchFailed, ""}},
        EscapeCase{"PatchFile",
                   {"[Patch]", "inside.txt=pkg\\inside.pat", "other.txt=../outside.pat"},
                   Raised{kPatchFailed, ""}},
        EscapeCase{"MoveTarget",
                   {"[Patch]", "inside.txt=pkg\\inside.pat", "[New]", "..\\evil.txt=pkg\\new.txt"},
                   Raised{kPatchFailed, "pkg\\new.txt"}},
        EscapeCase{"MoveSource",
                   {"[Patch]", "inside.txt=pkg\\inside.pat", "[New]", "got.txt=..\\outside.txt"},
                   Raised{kPatchFailed, "..\\outside.txt"}},
        EscapeCase{"Deletion",
                   {"[Patch]", "inside.txt=pkg\\inside.pat", "[Del]", "..\\outside.txt=",
                    "C:\\outside.txt="},
                   std::nullopt}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vu
