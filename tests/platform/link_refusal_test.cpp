// Paths below a trusted folder: writes, folder creation and deletion refuse every path on which a
// link planted below the folder lies, and leave what the link leads to untouched.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "helpers/links.h"
#include "helpers/temp_folder.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace vu::platform {
namespace {

using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

// The content of outside\victim.txt. TearDown compares the whole outside folder, so any write
// through a link shows up there.
const std::string kOutsideBytes = "bytes that live outside the working folder";

// A working folder with links out of it, and the folder they lead to:
//   work\real\           a plain folder
//   work\plain.txt        a plain file
//   work\file.lnk         to outside\victim.txt
//   work\dangling.lnk     to outside\absent.txt, which is missing
//   work\dir              to the outside folder
//   work\real\deeper      to the outside folder
class LinkRefusal : public ::testing::Test {
protected:
    // Folders are made first because the files and links need their parents. outside\sub exists so
    // that the dir\sub\new.txt path passes through a real folder.
    void SetUp() override {
        ASSERT_TRUE(MakeFolders(Work("real\\")));
        ASSERT_TRUE(MakeFolders(Outside("sub\\")));
        WriteFileBytes(Outside("victim.txt"), kOutsideBytes);
        WriteFileBytes(Work("plain.txt"), "plain");
        for (const auto& [link, target, isFolder] :
             {std::tuple{"file.lnk", "victim.txt", false}, std::tuple{"dangling.lnk", "absent.txt", false},
              std::tuple{"dir", "", true}, std::tuple{"real\\deeper", "", true}}) {
            // An empty target name makes a folder link lead to the outside folder itself. MakeLink
            // returns an empty string when it fails, and RecordProperty puts the text it returns
            // into the test report.
            const std::string made = test::MakeLink(Work(link), Outside(target), isFolder);
            ASSERT_FALSE(made.empty()) << "cannot make the link " << link;
            RecordProperty(link, made);
        }
        // The snapshot is taken after every link exists, so TearDown sees only changes made by the
        // test body.
        before_ = OutsideContent();
    }
    void TearDown() override { EXPECT_EQ(OutsideContent(), before_) << "something outside changed"; }

    std::string Work(const std::string& name) const { return work_ / name; }
    std::string Outside(const std::string& name) const { return outside_ / name; }
    // Root is the trusted folder given as the first argument of every *Below call.
    std::string Root() const { return work_.Path(); }

    std::map<std::string, std::string> OutsideContent() const { return test::FolderContent(outside_.Path()); }

    TempFolder work_;
    TempFolder outside_;
    std::map<std::string, std::string> before_;
};

// One path to try, described for SCOPED_TRACE. A false visibleEverywhere skips only the
// ReachedWithoutLinks check, not the operations themselves.
struct Attack {
    const char* what;
    std::string path;  // below the working folder
    // Wine hides a dangling Unix link from every call, so no check can see it there; the
    // operations still refuse it, as making its target needs a name that is taken.
    bool visibleEverywhere = true;
};

// The paths cover a link at the file name, a dangling link, a linked parent folder, a new file in
// a linked folder, a link two levels down, and a subfolder reached through a link.
const Attack kAttacks[] = {
    {"the file itself is a link", "file.lnk"},
    {"the file is a dangling link", "dangling.lnk", false},
    {"its folder is a link", "dir\\victim.txt"},
    {"a new file in a linked folder", "dir\\new.txt"},
    {"a linked folder deeper down", "real\\deeper\\victim.txt"},
    {"a file below a linked folder's subfolder", "dir\\sub\\new.txt"},
};

TEST_F(LinkRefusal, EveryOperationBelowTheRootRefusesAPathThroughALink) {
    const std::uint32_t linkError = OsErrorCode(OsError::LinkOnPath);
    for (const Attack& attack : kAttacks) {
        SCOPED_TRACE(attack.what);
        const std::string path = Work(attack.path);
        if (attack.visibleEverywhere) {
            EXPECT_FALSE(ReachedWithoutLinks(Root(), path));
        }
        // All three creation modes must fail and report a nonzero OS error, so neither opening nor
        // creating can go through the link.
        for (const FileCreation creation :
             {FileCreation::OpenExisting, FileCreation::OpenAlways, FileCreation::CreateAlways}) {
            std::uint32_t error = 0;
            EXPECT_FALSE(File::TryOpenBelow(Root(), path, FileAccess::ReadWrite, FileShare::Read,
                                            creation, error));
            EXPECT_NE(error, 0u);
        }
        EXPECT_FALSE(RemoveFileBelow(Root(), path));
        // Making folders below the path must fail too, because the path itself already crosses a
        // link.
        EXPECT_FALSE(MakeFoldersBelow(Root(), path + "\\made\\"));
        // OpenBelow is the throwing form of TryOpenBelow and must raise SystemError for the same
        // paths.
        EXPECT_THROW(File::OpenBelow(Root(), path, FileAccess::Write, FileShare::None,
                                     FileCreation::OpenAlways),
                     SystemError);
    }
    // A link met on the way is named as such.
    EXPECT_FALSE(RemoveFileBelow(Root(), Work("dir\\victim.txt")));
    // LastErrorCode is read right after each call, before any other call can replace it.
    EXPECT_EQ(LastErrorCode(), linkError);
    EXPECT_FALSE(MakeFoldersBelow(Root(), Work("dir\\")));
    EXPECT_EQ(LastErrorCode(), linkError);
}

// TryOpen takes no root, yet a write open still refuses a link at the file name, whether its
// target exists or not.
TEST_F(LinkRefusal, AWriterNeverFollowsALinkAtTheFileName) {
    for (const FileCreation creation : {FileCreation::OpenExisting, FileCreation::OpenAlways,
                                        FileCreation::CreateAlways}) {
        for (const char* name : {"file.lnk", "dangling.lnk"}) {
            SCOPED_TRACE(name);
            std::uint32_t error = 0;
            EXPECT_FALSE(File::TryOpen(Work(name), FileAccess::Write, FileShare::None, creation, error));
            EXPECT_NE(error, 0u);
        }
    }
    std::uint32_t error = 0;
    EXPECT_FALSE(File::TryOpen(Work("file.lnk"), FileAccess::ReadWrite, FileShare::None,
                               FileCreation::OpenExisting, error));
    EXPECT_EQ(error, OsErrorCode(OsError::LinkOnPath));
    // Copying with overwrite onto the link must fail as well, and victim.txt stays unchanged, as
    // TearDown checks.
    EXPECT_FALSE(CopyFileTo(Work("plain.txt"), Work("file.lnk"), true));
    // Reading through a link stays possible.
    EXPECT_TRUE(File::TryOpen(Work("file.lnk"), FileAccess::Read, FileShare::ReadWrite,
                              FileCreation::OpenExisting, error));
}

TEST_F(LinkRefusal, PathsOutsideTheRootOrClimbingOutOfItAreRefused) {
    // A path that climbs above the root through ".." is refused.
    EXPECT_FALSE(ReachedWithoutLinks(Root(), Work("real\\..\\..\\") + "x"));
    // Refused even though it would resolve to plain.txt inside the root. The next line shows
    // plain.txt is left as it was.
    EXPECT_FALSE(RemoveFileBelow(Root(), Work("real\\..\\plain.txt")));
    EXPECT_TRUE(test::ReadFileBytes(Work("plain.txt")) == "plain");
    // A path that lies wholly outside the root is refused for both the check and the removal.
    EXPECT_FALSE(ReachedWithoutLinks(Root(), Outside("victim.txt")));
    EXPECT_FALSE(RemoveFileBelow(Root(), Outside("victim.txt")));
}

TEST_F(LinkRefusal, PathsWithoutLinksWorkAsTheOrdinaryOperations) {
    EXPECT_TRUE(ReachedWithoutLinks(Root(), Work("plain.txt")));
    // Missing folders on the way count as reachable, and so does the root itself.
    EXPECT_TRUE(ReachedWithoutLinks(Root(), Work("real\\missing\\new.txt")));
    EXPECT_TRUE(ReachedWithoutLinks(Root(), Root()));

    ASSERT_TRUE(MakeFoldersBelow(Root(), Work("real\\a\\b\\")));
    EXPECT_TRUE(FolderExists(Work("real\\a\\b")));
    // A second call on folders that already exist succeeds. The next line fails because plain.txt
    // is a file, not a folder.
    EXPECT_TRUE(MakeFoldersBelow(Root(), Work("real\\a\\b\\")));
    EXPECT_FALSE(MakeFoldersBelow(Root(), Work("plain.txt\\")));

    {
        // Each file lives in its own scope, so it is closed before the next open. OpenAlways
        // creates the file, OpenExisting keeps its 10 bytes, and CreateAlways empties it before
        // "xy" is written.
        auto file = File::OpenBelow(Root(), Work("real\\a\\b\\new.bin"), FileAccess::ReadWrite,
                                    FileShare::Read, FileCreation::OpenAlways);
        file.Write("0123456789", 10);
    }
    {
        auto kept = File::OpenBelow(Root(), Work("real\\a\\b\\new.bin"), FileAccess::ReadWrite,
                                    FileShare::Read, FileCreation::OpenExisting);
        EXPECT_EQ(kept.Size(), 10);
    }
    {
        auto emptied = File::OpenBelow(Root(), Work("real\\a\\b\\new.bin"), FileAccess::Write,
                                       FileShare::None, FileCreation::CreateAlways);
        EXPECT_EQ(emptied.Size(), 0);
        emptied.Write("xy", 2);
    }
    EXPECT_EQ(ReadFileBytes(Work("real\\a\\b\\new.bin")), "xy");

    // RemoveFileBelow refuses a folder. Removing a file that is already gone returns false.
    EXPECT_FALSE(RemoveFileBelow(Root(), Work("real\\a")));
    EXPECT_TRUE(FolderExists(Work("real\\a")));
    EXPECT_TRUE(RemoveFileBelow(Root(), Work("real\\a\\b\\new.bin")));
    EXPECT_FALSE(FileExists(Work("real\\a\\b\\new.bin")));
    EXPECT_FALSE(RemoveFileBelow(Root(), Work("real\\a\\b\\new.bin")));
}

}  // namespace
}  // namespace vu::platform
