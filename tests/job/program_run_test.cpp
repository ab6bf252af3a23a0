// The closing stages on a working folder of the test's own: programs of the run list started
// (the test child standing in for them) and recorded, paths outside the working folder refused,
// the package installer judged by its exit code and its folder removed, kept archives deleted,
// logs rolled at the edge of their window and the cache pruned.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "helpers/environment_path.h"
#include "helpers/links.h"
#include "job/stage_harness.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace vu {
namespace {

using test::Notice;
using test::Raised;

// Raised by the installer stage both for a non-zero exit code and for an installer that cannot
// start.
constexpr std::int32_t kPatchFailed = 0x0E001000;

std::string ChildProgram() { return test::ProgramFolder() + platform::ProgramFileName("vu_test_child.exe"); }

// The lines of the report the test child leaves in its working folder: the folder, then its
// arguments; empty when it did not run there.
std::vector<std::string> ChildReport(const std::string& folder) {
    const std::string report = test::ReadFileBytes(folder + "child-report.txt");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Only text ending in a newline becomes a line; a final piece without one is dropped.
    for (std::size_t end; (end = report.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(report.substr(start, end - start));
    return lines;
}

class ProgramRunTest : public test::StageTest {
protected:
    // Each test starts from a job with flags 0, and the notices raised while it is made are
    // cleared so they are not compared.
    void SetUp() override {
        StageTest::SetUp();
        NewJob("http://files.test/upd/plist.txt", 0);
        notices_.clear();
    }

    // A copy of the test child at the path, as a program of the working folder.
    void PlaceChild(const std::string& path) {
        // The program's folder, everything before the last backslash, is made first so that a
        // program in a subfolder can be copied.
        platform::MakeFolders(path.substr(0, path.find_last_of('\\')));
        ASSERT_TRUE(platform::CopyFileTo(ChildProgram(), path, true)) << path;
    }
    // A run list item for the entry name, whose program lies at path.
    void AddToRunList(const std::string& entryName, const std::string& path) {
        // NeedList owns the entry while RunList keeps a plain pointer to it, so the entry must
        // stay in NeedList while the run list is used; the markers of the entry name set its
        // flags, "/" making it run-once as the tests below show.
        job_->NeedList.push_back(
            std::make_unique<TFileInfo>(entryName, LocalNameOf(entryName), "", -1));
        job_->RunList.push_back({path, job_->NeedList.back().get()});
    }
    std::string RunRecord(const std::string& key) {
        // Reads the key from the [Patch] section of the install log, giving "(none)" when it was
        // never written.
        return job_->InstallLogIni->ReadString("Patch", key, "(none)");
    }
};

TEST_F(ProgramRunTest, AnEmptyRunListNotifiesNothing) {
    // An empty run list returns false and sends no notice, not even the start and end ones.
    EXPECT_FALSE(job_->RunDownloadedPrograms());
    EXPECT_TRUE(notices_.empty());
}

TEST_F(ProgramRunTest, ProgramsRunInTurnAVanishedOneIsSkippedAndRunOnceIsRecorded) {
    const std::string tool = Work(platform::ProgramFileName("tool.exe"));
    const std::string setup = Work("bin\\" + platform::ProgramFileName("setup.exe"));
    PlaceChild(tool);
    PlaceChild(setup);
    AddToRunList("@" + platform::ProgramFileName("tool.exe"), tool);
    AddToRunList("@gone.exe", Work("gone.exe"));
    AddToRunList("/@bin\\" + platform::ProgramFileName("setup.exe"), setup);

    EXPECT_TRUE(job_->RunDownloadedPrograms());

    // The start and end notices carry the item count, 3; each program started gets a notice before
    // and after it with its position, the count and its path, tool as 1 and setup as 3, while the
    // vanished item 2 gets none.
    EXPECT_EQ(notices_, (std::vector<Notice>{
                            {0x03000001, 3, 0, "(null)"},
                            {0x03000003, 1, 3, tool},
                            {0x03000004, 1, 3, tool},
                            {0x03000003, 3, 3, setup},
                            {0x03000004, 3, 3, setup},
                            {0x03000002, 3, 0, "(null)"},
                        }));
    // Each ran in its own folder, with no arguments.
    EXPECT_EQ(ChildReport(Work("")).size(), 1u);
    EXPECT_EQ(ChildReport(Work("bin\\")).size(), 1u);
    // The run-once record is keyed by the file name alone, without its folder, and holds "True".
    EXPECT_EQ(RunRecord(platform::ProgramFileName("setup.exe")), "True");
    EXPECT_EQ(RunRecord(platform::ProgramFileName("tool.exe")), "(none)") << "not marked run-once";
    EXPECT_EQ(ErrorLogText(), "") << "a vanished program is skipped silently";
}

TEST_F(ProgramRunTest, AStopRequestEndsTheRunBeforeTheNextProgram) {
    const std::string tool = Work(platform::ProgramFileName("tool.exe"));
    PlaceChild(tool);
    AddToRunList("@tool.exe", tool);
    job_->RequestStop(false);

    // A stopped run returns false after only the start notice, and the program never starts.
    EXPECT_FALSE(job_->RunDownloadedPrograms());
    EXPECT_EQ(notices_, (std::vector<Notice>{{0x03000001, 1, 0, "(null)"}}));
    EXPECT_TRUE(ChildReport(Work("")).empty());
}

TEST_F(ProgramRunTest, ARunListPathOutsideTheWorkingFolderIsRefused) {
    test::TempFolder elsewhere;
    const std::string outside = elsewhere / platform::ProgramFileName("tool.exe");
    PlaceChild(outside);
    const std::string linked = test::MakeLink(Work("linked"), elsewhere.Path(), true);
    ASSERT_FALSE(linked.empty());
    // Each path reaches a program outside the working folder: by its own path, by climbing with
    // "..", through a subfolder and two climbs, or through a link inside the working folder.
    const std::vector<std::string> paths = {
        outside,
        Work("..\\") + outside.substr(outside.find_last_of('\\', outside.size() - 2) + 1),
        Work("sub\\..\\..\\") + outside.substr(outside.find_last_of('\\', outside.size() - 2) + 1),
        Work("linked\\") + platform::ProgramFileName("tool.exe"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // A fresh job per path, so the run list holds only that one item.
        NewJob("http://files.test/upd/plist.txt", 0);
        notices_.clear();
        AddToRunList("/@tool.exe", path);

        // A refused program does not fail the run: it returns true, with only the start and end
        // notices and no run-once record.
        EXPECT_TRUE(job_->RunDownloadedPrograms());

        EXPECT_EQ(notices_, (std::vector<Notice>{{0x03000001, 1, 0, "(null)"},
                                                 {0x03000002, 1, 0, "(null)"}}));
        EXPECT_TRUE(ChildReport(elsewhere.Path()).empty()) << "the program outside ran";
        // The refusal is logged as "[Run Refused]" followed by the path exactly as listed.
        EXPECT_NE(ErrorLogText().find("[Run Refused]" + path), std::string::npos) << ErrorLogText();
        EXPECT_EQ(RunRecord("tool.exe"), "(none)");
    }
}

// The installer stage with the test child in the installer's place: its exit code comes from
// "child-exit-code.txt" in the working folder, and its report shows the command line it got.
class PackageInstallerRunTest : public ProgramRunTest {
protected:
    // The installer stage looks for its program under this name in the working folder.
    std::string Installer() { return Work(platform::ProgramFileName("VuUpdatePackage.exe")); }
    void MakePackage() {
        ASSERT_TRUE(platform::MakeFolders(Work("pkg\\data")));
        test::WriteFileBytes(Work("pkg\\data\\a.pak"), "alpha");
    }
    // Work("") ends in a backslash; the installer gets the working folder without it.
    std::string WorkDirWithoutBackslash() { return Work("").substr(0, Work("").size() - 1); }
};

struct InstallerExit {
    std::uint32_t code;
    const char* line;  // the exit code as the job log shows it
};

TEST_F(PackageInstallerRunTest, TheExitCodeDecidesAndThePackageFolderIsRemoved) {
    // The exit code is logged in decimal; 0xFFFFFFFF shows as 4294967295 on Windows, where the
    // code keeps all 32 bits.
    const std::vector<InstallerExit> cases = {
        {0, "0"},
        {3, "3"},
#ifdef _WIN32
        {0xFFFFFFFFu, "4294967295"},
#else
        {0xFFFFFFFFu, "255"},  // a POSIX exit status keeps the low 8 bits
#endif
    };
    for (const InstallerExit& exit : cases) {
        SCOPED_TRACE(exit.line);
        NewJob("http://files.test/upd/plist.txt", 0);
        notices_.clear();
        PlaceChild(Installer());
        MakePackage();
        test::WriteFileBytes(Work("child-exit-code.txt"), std::to_string(exit.code));

        const std::optional<Raised> raised = test::ErrorUpdateOf([&] { job_->RunPackageInstaller(); });

        // Its arguments, after the working folder it ran in.
        const std::vector<std::string> report = ChildReport(Work(""));
        // Four lines: the folder the child ran in, then its three arguments.
        ASSERT_EQ(report.size(), 4u);
        // The package folder is passed as Work("pkg") without a trailing backslash, and the third
        // argument is "reserved".
        EXPECT_EQ(std::vector<std::string>(report.begin() + 1, report.end()),
                  (std::vector<std::string>{WorkDirWithoutBackslash(), Work("pkg"), "reserved"}));
        const std::string line = "VuUpdatePackage.exe ExitCode:" + std::string(exit.line);
        // The exit code line ends with a newline in the job log whatever the code.
        EXPECT_NE(JobLogText().find(line + "\n"), std::string::npos) << JobLogText();
        // The package folder is removed whether the installer succeeded or failed, and no notice
        // is sent.
        EXPECT_FALSE(platform::FolderExists(Work("pkg")));
        EXPECT_TRUE(notices_.empty());
        if (exit.code == 0) {
            EXPECT_EQ(raised, std::nullopt);
            EXPECT_EQ(ErrorLogText(), "");
        } else {
            EXPECT_EQ(raised, (Raised{kPatchFailed, "Patch Error!"}));
            const std::string errors = ErrorLogText();
            EXPECT_NE(errors.find(line), std::string::npos) << errors;
            // On failure the exit code line is written to the error log before "Patch Error!".
            EXPECT_LT(errors.find(line), errors.find("Patch Error!")) << errors;
        }
    }
}

TEST_F(PackageInstallerRunTest, NothingRunsWithoutAPackageFolderOrAnInstaller) {
    PlaceChild(Installer());
    // With the installer present but no package folder, nothing starts and nothing is raised.
    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->RunPackageInstaller(); }), std::nullopt);
    EXPECT_TRUE(ChildReport(Work("")).empty());

    platform::RemoveFile(Installer());
    MakePackage();
    // With a package but no installer, nothing is raised and the package stays; neither log gets a
    // line.
    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->RunPackageInstaller(); }), std::nullopt);
    EXPECT_TRUE(platform::FileExists(Work("pkg\\data\\a.pak"))) << "left for a later installer";
    EXPECT_EQ(JobLogText(), "");
    EXPECT_EQ(ErrorLogText(), "");
}

TEST_F(PackageInstallerRunTest, AnInstallerThatCannotStartFailsAndThePackageFolderGoes) {
    // A file of this name that is not a program fails to start; the package folder is still
    // removed.
    test::WriteFileBytes(Installer(), "not a program");
    MakePackage();

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->RunPackageInstaller(); }),
              (Raised{kPatchFailed, "Run PatchExe failed!"}));
    EXPECT_NE(ErrorLogText().find("Run PatchExe failed!"), std::string::npos) << ErrorLogText();
    EXPECT_FALSE(platform::FolderExists(Work("pkg")));
}

TEST_F(PackageInstallerRunTest, TheRealInstallerCopiesThePackageIntoTheWorkingFolder) {
    // The real installer, found through VU_PACKAGE_INSTALLER, is copied in under the name the
    // stage looks for.
    ASSERT_TRUE(platform::CopyFileTo(test::PathFromEnvironment("VU_PACKAGE_INSTALLER"), Installer(), true));
    MakePackage();
    test::WriteFileBytes(Work("pkg\\top.txt"), "top");

    EXPECT_EQ(test::ErrorUpdateOf([&] { job_->RunPackageInstaller(); }), std::nullopt);
    // Files of the package land at the same relative paths in the working folder.
    EXPECT_EQ(test::ReadFileBytes(Work("data\\a.pak")), "alpha");
    EXPECT_EQ(test::ReadFileBytes(Work("top.txt")), "top");
    EXPECT_FALSE(platform::FolderExists(Work("pkg")));
    EXPECT_NE(JobLogText().find("VuUpdatePackage.exe ExitCode:0\n"), std::string::npos) << JobLogText();
}

TEST_F(ProgramRunTest, KeptArchivesAreDeletedAndAMissingOneIsNoFailure) {
    test::WriteFileBytes(Cache("a.zip.temp"), "a");
    test::WriteFileBytes(Cache("b.zip.temp"), "b");
    platform::WriteAttributes(Cache("b.zip.temp"), platform::kAttributeReadOnly);
    // The missing archive in the middle does not stop the third, read-only one from being deleted.
    job_->KeptArchives = {Cache("a.zip.temp"), Cache("gone.zip.temp"), Cache("b.zip.temp")};

    job_->DeleteKeptArchives();

    EXPECT_FALSE(platform::FileExists(Cache("a.zip.temp")));
    EXPECT_FALSE(platform::FileExists(Cache("b.zip.temp")));
}

struct RollCase {
    const char* name;
    std::int64_t size;
    bool rolled;
};

TEST_F(ProgramRunTest, CleanUpRollsBothLogsJustAboveTheLowerBoundOnly) {
    // 5,242,880 bytes is 5 × 1024 × 1024: a log of exactly that size stays, while one byte more is
    // renamed to ".bk" with its bytes unchanged.
    const std::vector<RollCase> cases = {
        {"freshline.log", 5'242'880, false},
        {"freshline.log", 5'242'881, true},
        {"errlog.log", 5'242'880, false},
        {"errlog.log", 5'242'881, true},
    };
    for (const RollCase& roll : cases) {
        SCOPED_TRACE(std::string(roll.name) + " " + std::to_string(roll.size));
        const std::string content(static_cast<std::size_t>(roll.size), 'x');
        test::WriteFileBytes(Work(roll.name), content);
        // An old backup is removed first, so a ".bk" found afterwards comes only from this
        // cleanup.
        platform::RemoveFile(Work(std::string(roll.name) + ".bk"));

        job_->FinalCleanup();

        EXPECT_EQ(platform::FileExists(Work(roll.name)), !roll.rolled);
        EXPECT_EQ(platform::FileExists(Work(std::string(roll.name) + ".bk")), roll.rolled);
        if (roll.rolled) {
            EXPECT_EQ(test::ReadFileBytes(Work(std::string(roll.name) + ".bk")), content);
        }
        // Both files are removed so the next case starts without them.
        platform::RemoveFile(Work(roll.name));
        platform::RemoveFile(Work(std::string(roll.name) + ".bk"));
    }
}

TEST_F(ProgramRunTest, CleanUpPrunesEmptyFoldersButKeepsPartialDownloads) {
    ASSERT_TRUE(platform::MakeFolders(Cache("a\\b\\c")));
    ASSERT_TRUE(platform::MakeFolders(Cache("d")));
    ASSERT_TRUE(platform::MakeFolders(Work("pkg\\e")));

    job_->FinalCleanup();
    // A cache holding only empty folders is removed together with its root, and the package folder
    // goes as well.
    EXPECT_FALSE(platform::FolderExists(Cache(""))) << "a cache of empty folders goes entirely";
    EXPECT_FALSE(platform::FolderExists(Work("pkg")));

    ASSERT_TRUE(platform::MakeFolders(Cache("a\\b")));
    ASSERT_TRUE(platform::MakeFolders(Cache("part\\sub")));
    test::WriteFileBytes(Cache("part\\big.pak.temp"), "partial");

    job_->FinalCleanup();
    // Empty folders go even beside a kept file; the partial download and the folder holding it
    // stay.
    EXPECT_FALSE(platform::FolderExists(Cache("a")));
    EXPECT_FALSE(platform::FolderExists(Cache("part\\sub")));
    EXPECT_TRUE(platform::FileExists(Cache("part\\big.pak.temp")));
}

}  // namespace
}  // namespace vu
