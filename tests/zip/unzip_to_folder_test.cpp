// Unpacking into a folder: what lands on disk, what is replaced or skipped, and archives that
// must leave the disk untouched.
#include "support/unzip_to_folder.h"

#include <gtest/gtest.h>

#include "helpers/links.h"
#include "helpers/temp_folder.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "zip/archives.h"

namespace vu {
namespace {

using test::ArchivePath;
using test::FolderContent;
using test::PatternBytes;
using test::ReadWholeFile;
using Content = std::map<std::string, std::string>;

// Opens the archive from the suite's folder and unpacks it into folder, which lies at or below
// root.
UnzipResult Unzip(const std::string& archiveName, const std::string& root, const std::string& folder,
                  const UnzipOptions& options = {}) {
    ZipArchive archive = ZipArchive::Open(ArchivePath(archiveName));
    return UnzipToFolder(archive, root, folder, options);
}

bool IsReadOnly(const std::string& path) {
    const auto attributes = platform::ReadAttributes(path);
    // A path whose attributes cannot be read counts as not read-only.
    return attributes && (*attributes & platform::kAttributeReadOnly) != 0;
}

TEST(UnzipToFolder, UnpacksArchivesOfEveryToolWithTheirFolders) {
    // FolderContent maps each relative path to the file's bytes, or to "<folder>" for a folder.
    const Content common = {{"a.txt", "alpha\r\n"},
                            {"sub", "<folder>"},
                            {"sub\\b.txt", "bravo"},
                            {"sub\\deeper", "<folder>"},
                            {"sub\\deeper\\c.bin", PatternBytes(300'000)}};
    Content withFolders = common;
    // The deflated archive also holds two folder entries with no files in them.
    withFolders.insert({{"empty", "<folder>"}, {"sub\\made", "<folder>"}});
    Content infoZip = common;
    infoZip.insert({{"empty", "<folder>"}, {"ro.txt", "read only"}});
    const struct {
        const char* archive;
        Content expected;
    } cases[] = {
        {"stored.zip", common},
        {"deflated.zip", withFolders},
        {"zip64.zip", common},
        {"descriptors.zip", common},
        {"infozip.zip", infoZip},
        {"infozip_stream.zip", {{"-", PatternBytes(70'000)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const test::TempFolder temp;
        const std::string folder = temp / "pkg\\res\\";  // made below the root
        Unzip(c.archive, temp.Path(), folder);
        EXPECT_EQ(FolderContent(folder), c.expected);
    }
}

TEST(UnzipToFolder, WritesAnsiNamesAsStored) {
    const test::TempFolder temp;
    const std::string chinese936 = "\xD6\xD0\xCE\xC4";
    // Wine keeps file names in the Unix locale's character set; without an installed UTF-8
    // locale it can hold no name outside ASCII, whatever the code page.
    if (!platform::MakeFolder(temp / chinese936)) GTEST_SKIP() << "this system cannot hold non-ASCII file names";
    platform::RemoveFolder(temp / chinese936);
    // The entry's name bytes become the folder and file names unchanged.
    Unzip("cp936_name.zip", temp.Path(), temp.Path());
    EXPECT_EQ(ReadWholeFile(temp / (chinese936 + "\\" + chinese936 + ".txt")), "cp936 name");
    // The UTF-8-named archive is checked only where the ANSI code page is 936, the only case where
    // it must produce the same bytes.
    if (platform::AnsiCodePage() == 936) {
        const test::TempFolder other;
        Unzip("utf8_name.zip", other.Path(), other.Path());
        EXPECT_EQ(ReadWholeFile(other / (chinese936 + "\\" + chinese936 + ".txt")), "utf-8 name");
    }
}

TEST(UnzipToFolder, AppliesStoredAttributes) {
    const test::TempFolder temp;
    Unzip("attributes.zip", temp.Path(), temp.Path());
    // Read-only marks given in DOS form and in Unix form both give a read-only file.
    for (const auto& [name, readOnly] : std::vector<std::pair<std::string, bool>>{
             {"dos_ro.txt", true}, {"dos_plain.txt", false}, {"unix_ro.txt", true}, {"unix_rw.txt", false}}) {
        EXPECT_EQ(ReadWholeFile(temp / name), name);
        EXPECT_EQ(IsReadOnly(temp / name), readOnly) << name;
    }
}

TEST(UnzipToFolder, ReplacesExistingAndReadOnlyFiles) {
    // Replacement must work whether or not a start handler is installed.
    for (const bool withHandler : {true, false}) {
        SCOPED_TRACE(withHandler ? "with TUnzipEvt" : "without a handler");
        const test::TempFolder temp;
        platform::MakeFolders(temp / "sub");
        test::WriteFileBytes(temp / "a.txt", "old a, longer than the new one");
        test::WriteFileBytes(temp / "sub\\b.txt", "old b");
        // The read-only b.txt must still be overwritten.
        platform::WriteAttributes(temp / "sub\\b.txt", platform::kAttributeReadOnly);
        UnzipOptions options;
        if (withHandler) options.onStartFile = &TUnzipEvt::OnStartFile;
        const UnzipResult result = Unzip("stored.zip", temp.Path(), temp.Path(), options);
        EXPECT_EQ(result.filesWritten, 3u);
        EXPECT_TRUE(result.skipped.empty());
        // The old a.txt was longer, so an exact match shows that the file was truncated, not just
        // written over.
        EXPECT_EQ(ReadWholeFile(temp / "a.txt"), "alpha\r\n");
        EXPECT_EQ(ReadWholeFile(temp / "sub\\b.txt"), "bravo");
    }
}

TEST(UnzipToFolder, SkipsATargetThatCannotBeCreated) {
    const test::TempFolder temp;
    // A folder sits where b.txt must go, so that file cannot be created.
    platform::MakeFolders(temp / "sub\\b.txt");  // a folder where the entry's file would go
    const UnzipResult result = Unzip("stored.zip", temp.Path(), temp.Path());
    // Unpacking goes on after the skip: a.txt and the later c.bin are still written.
    EXPECT_EQ(result.filesWritten, 2u);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].targetPath, temp / "sub\\b.txt");
    EXPECT_EQ(result.skipped[0].reason, UnzipSkip::TargetNotCreated);
    // The skip keeps the OS error from the failed creation.
    EXPECT_NE(result.skipped[0].osError, 0u);
    EXPECT_EQ(ReadWholeFile(temp / "sub\\deeper\\c.bin"), PatternBytes(300'000));
}

TEST(UnzipToFolder, CallsTheStartHandlerAndWritesOnlySelectedEntries) {
    const test::TempFolder temp;
    std::vector<std::string> targets;
    UnzipOptions options;
    // select drops a.txt before the handler is called, so the handler never sees it.
    options.select = [](const ZipEntry& entry) { return entry.name != "a.txt"; };
    options.onStartFile = [&targets](const ZipEntry& entry, const std::string& target, bool& skip) {
        targets.push_back(target);
        // The handler skips b.txt, so only c.bin is written, although the folders are still made.
        skip = entry.FileName() == "b.txt";
    };
    const UnzipResult result = Unzip("deflated.zip", temp.Path(), temp.Path(), options);
    EXPECT_EQ(targets, (std::vector<std::string>{temp / "sub\\b.txt", temp / "sub\\deeper\\c.bin"}));
    EXPECT_EQ(result.filesWritten, 1u);
    EXPECT_EQ(FolderContent(temp.Path()), (Content{{"empty", "<folder>"},
                                                   {"sub", "<folder>"},
                                                   {"sub\\made", "<folder>"},
                                                   {"sub\\deeper", "<folder>"},
                                                   {"sub\\deeper\\c.bin", PatternBytes(300'000)}}));
}

TEST(UnzipToFolder, NeverCreatesSymbolicLinks) {
    const test::TempFolder temp;
    // The link entry is skipped with reason SymbolicLink, and only the regular file lands on disk.
    const UnzipResult result = Unzip("symlink.zip", temp.Path(), temp.Path());
    EXPECT_EQ(FolderContent(temp.Path()), (Content{{"regular.txt", "regular"}}));
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_EQ(result.skipped[0].reason, UnzipSkip::SymbolicLink);
}

// Refused before anything is written: the destination stays empty and nothing appears beside it.
TEST(UnzipToFolder, RefusesHostileArchivesWithoutWritingAnything) {
    const struct {
        const char* archive;
        ZipFault fault;
    } cases[] = {
        {"hostile_dotdot.zip", ZipFault::UnsafeName},
        {"hostile_nested_dotdot.zip", ZipFault::UnsafeName},
        {"hostile_backslash_dotdot.zip", ZipFault::UnsafeName},
        {"hostile_absolute.zip", ZipFault::UnsafeName},
        {"hostile_drive.zip", ZipFault::UnsafeName},
        {"hostile_drive_relative.zip", ZipFault::UnsafeName},
        {"hostile_unc.zip", ZipFault::UnsafeName},
        {"hostile_device_path.zip", ZipFault::UnsafeName},
        {"hostile_device.zip", ZipFault::UnsafeName},
        {"hostile_device_bare.zip", ZipFault::UnsafeName},
        {"hostile_stream.zip", ZipFault::UnsafeName},
        {"hostile_dots_only.zip", ZipFault::UnsafeName},
        {"hostile_trailing_dot.zip", ZipFault::UnsafeName},
        {"bomb.zip", ZipFault::TooLarge},  // 200 MiB of zeros in 200 KiB
        {"encrypted.zip", ZipFault::Unsupported},
        {"bzip2.zip", ZipFault::Unsupported},
    };
    for (const auto& c : cases) {
        const test::TempFolder temp;
        try {
            // The destination lies below the temp root, and the whole root is checked afterwards,
            // so a write beside dest would also fail the test.
            Unzip(c.archive, temp.Path(), temp / "dest\\");
            ADD_FAILURE() << c.archive << " was unpacked";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Fault(), c.fault) << c.archive << ": " << error.what();
        }
        EXPECT_EQ(FolderContent(temp.Path()), Content{}) << c.archive;
    }
}

// Found while writing: the entry's partly written file is deleted, entries before it stay.
TEST(UnzipToFolder, DeletesTheFileOfAnEntryThatFailsItsChecks) {
    const struct {
        const char* archive;
        ZipFault fault;
        Content left;
    } cases[] = {
        {"crc.zip", ZipFault::ChecksumMismatch, {{"a.txt", "alpha\r\n"}, {"sub", "<folder>"}}},
        {"lying_bomb.zip", ZipFault::Damaged, {}},
    };
    for (const auto& c : cases) {
        const test::TempFolder temp;
        try {
            Unzip(c.archive, temp.Path(), temp.Path());
            ADD_FAILURE() << c.archive << " was unpacked";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Fault(), c.fault) << c.archive << ": " << error.what();
        }
        EXPECT_EQ(FolderContent(temp.Path()), c.left) << c.archive;
    }
}

TEST(UnzipToFolder, RefusesToWriteThroughALinkBelowTheRoot) {
    const test::TempFolder temp;
    const test::TempFolder outside;
    // MakeLink returns an empty string when no link can be made, and the test is then skipped.
    if (test::MakeLink(temp / "sub", outside.Path(), true).empty()) GTEST_SKIP() << "no link can be made here";
    // sub is a link to a folder outside the root, so unpacking throws instead of writing through
    // it.
    EXPECT_THROW(Unzip("stored.zip", temp.Path(), temp.Path()), platform::SystemError);
    EXPECT_EQ(FolderContent(outside.Path()), Content{});
}

TEST(IsSingleEntryArchive, AnswersForOneEntryOnly) {
    const test::TempFolder temp;
    EXPECT_TRUE(IsSingleEntryArchive(ArchivePath("single.zip")));
    EXPECT_TRUE(IsSingleEntryArchive(ArchivePath("infozip_stream.zip")));
    // Archives with several entries or none, damaged archives, files that are no zip at all and
    // missing files all give false.
    for (const char* archive : {"stored.zip", "empty.zip", "not_a_zip.zip", "truncated.zip", "missing.zip"})
        EXPECT_FALSE(IsSingleEntryArchive(ArchivePath(archive))) << archive;

    const std::string readOnly = temp / "single.zip";
    // A read-only copy of the single-entry archive still answers true.
    platform::CopyFileTo(ArchivePath("single.zip"), readOnly, true);
    platform::WriteAttributes(readOnly, platform::kAttributeReadOnly);
    EXPECT_TRUE(IsSingleEntryArchive(readOnly));
    // After the check, the copy no longer carries its read-only attribute.
    EXPECT_FALSE(IsReadOnly(readOnly));
}

}  // namespace
}  // namespace vu
