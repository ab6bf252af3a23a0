// Reading archives: directories of every form the tools write, and archives refused as a whole.
#include "support/zip_archive.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/code_page.h"
#include "zip/archives.h"

namespace vu {
namespace {

using test::ArchivePath;
using test::PatternBytes;

// Collects entry names in directory order, so one EXPECT_EQ compares a whole listing, order
// included.
std::vector<std::string> NamesOf(const ZipArchive& archive) {
    std::vector<std::string> names;
    for (const ZipEntry& entry : archive.Entries()) names.push_back(entry.name);
    return names;
}

// ExtractEntry hands the data to the callback in pieces, and this joins them. at() throws on a bad
// index instead of reading past the entries.
std::string Extracted(ZipArchive& archive, std::size_t index) {
    std::string bytes;
    archive.ExtractEntry(archive.Entries().at(index), [&bytes](std::string_view data) { bytes += data; });
    return bytes;
}

TEST(ZipArchive, ReadsTheDirectoriesToolsWrite) {
    const std::vector<std::string> common = {"a.txt", "sub\\b.txt", "sub\\deeper\\c.bin"};
    const struct {
        const char* archive;
        std::vector<std::string> names;
    } cases[] = {
        {"stored.zip", common},
        {"deflated.zip", {"empty\\", "sub\\made\\", "a.txt", "sub\\b.txt", "sub\\deeper\\c.bin"}},
        {"zip64.zip", common},        // ZIP64 end record, locator and extra fields
        {"descriptors.zip", common},  // data descriptors, no sizes in the local headers
        {"comment.zip", {"a.txt"}},   // a comment of 65,535 bytes that begins like an end record
        {"infozip.zip", {"ro.txt", "empty\\", "sub\\", "sub\\b.txt", "sub\\deeper\\", "sub\\deeper\\c.bin", "a.txt"}},
        {"infozip_stream.zip", {"-"}},
        {"empty.zip", {}},
        {"empty_deflated.zip", {"empty.txt"}},
        {"single.zip", {"bin\\setup.exe"}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the archive's name to every failure reported inside this iteration.
        SCOPED_TRACE(c.archive);
        ZipArchive archive = ZipArchive::Open(ArchivePath(c.archive));
        // Expected names use '\' between components, and folders keep a trailing '\', as in
        // "empty\\".
        EXPECT_EQ(NamesOf(archive), c.names);
        for (std::size_t i = 0; i < archive.Entries().size(); ++i) {
            // Only names found here have their contents checked. Folders and "sub\\b.txt" are
            // checked by name alone, while "a.txt" and "c.bin" are checked in every archive that
            // holds them.
            const std::map<std::string, std::string> known = {
                {"sub\\deeper\\c.bin", PatternBytes(300'000)}, {"a.txt", "alpha\r\n"}, {"-", PatternBytes(70'000)}, {"empty.txt", ""}};
            const auto expected = known.find(archive.Entries()[i].name);
            if (expected != known.end()) {
                // "-" in infozip_stream.zip is 70,000 pattern bytes, so the extraction is checked
                // through to the end of the stream.
                EXPECT_EQ(Extracted(archive, i), expected->second);
            }
        }
    }
}

TEST(ZipArchive, GivesTheFileNameAndKindOfEachEntry) {
    // The indices follow infozip.zip's order above: 4 is "sub\\deeper\\" and 5 is
    // "sub\\deeper\\c.bin".
    ZipArchive archive = ZipArchive::Open(ArchivePath("infozip.zip"));
    const auto& entries = archive.Entries();
    EXPECT_EQ(entries[5].FileName(), "c.bin");
    EXPECT_FALSE(entries[5].IsFolder());
    // A folder's name ends in a separator, so its last component is empty.
    EXPECT_EQ(entries[4].FileName(), "");
    EXPECT_TRUE(entries[4].IsFolder());
    // size is the uncompressed size the directory gives, not the stored size.
    EXPECT_EQ(entries[5].size, 300'000u);
}

TEST(ZipArchive, TakesUnflaggedNamesAsAnsiAndConvertsUtf8Names) {
    const std::string chinese936 = "\xD6\xD0\xCE\xC4";  // "中文" in code page 936
    // A name without the UTF-8 flag keeps its bytes unchanged, whatever the current code page.
    ZipArchive ansi = ZipArchive::Open(ArchivePath("cp936_name.zip"));
    EXPECT_EQ(NamesOf(ansi), std::vector<std::string>{chinese936 + "\\" + chinese936 + ".txt"});

    // A UTF-8 name is converted to the ANSI code page. Only under 936 does it give the same bytes
    // as the unflagged archive.
    if (platform::AnsiCodePage() == 936) {
        ZipArchive utf8 = ZipArchive::Open(ArchivePath("utf8_name.zip"));
        EXPECT_EQ(NamesOf(utf8), std::vector<std::string>{chinese936 + "\\" + chinese936 + ".txt"});
    } else {
        // No "?" stands in for a character the code page lacks: such a name is refused.
        try {
            // A try/catch is used instead of EXPECT_THROW so the fault can be checked. One refused
            // name refuses the whole archive at Open.
            ZipArchive::Open(ArchivePath("utf8_name.zip"));
            ADD_FAILURE() << "a name the code page cannot hold was accepted";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Fault(), ZipFault::UnsafeName);
        }
    }
}

TEST(ZipArchive, RefusesDamagedAndOversizedArchives) {
    const struct {
        const char* archive;
        ZipFault fault;
    } cases[] = {
        {"not_a_zip.zip", ZipFault::Damaged},
        {"truncated.zip", ZipFault::Damaged},            // cut inside the directory, no end record
        {"truncated_directory.zip", ZipFault::Damaged},  // end record after half a directory
        {"damaged_directory.zip", ZipFault::Damaged},    // entry signatures overwritten
        {"many_entries.zip", ZipFault::TooLarge},        // 100,001 entries
    };
    for (const auto& c : cases) {
        try {
            // Every case must fail at Open, before any entry is read.
            ZipArchive::Open(ArchivePath(c.archive));
            ADD_FAILURE() << c.archive << " was opened";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Fault(), c.fault) << c.archive << ": " << error.what();
        }
    }
}

TEST(ZipArchive, RefusesEntryDataItCannotTrust) {
    const struct {
        const char* archive;
        std::size_t entry;
        ZipFault fault;
    } cases[] = {
        {"crc.zip", 1, ZipFault::ChecksumMismatch},
        {"lying_bomb.zip", 0, ZipFault::Damaged},  // inflates past the size its directory gives
        {"encrypted.zip", 0, ZipFault::Unsupported},
        {"bzip2.zip", 0, ZipFault::Unsupported},
    };
    for (const auto& c : cases) {
        ZipArchive archive = ZipArchive::Open(ArchivePath(c.archive));
        // Counts the bytes handed to the callback before the throw. It is checked after the catch,
        // so it holds however far extraction got.
        std::uint64_t handed = 0;
        try {
            // A wrong checksum can only be found once the data has been read, so crc.zip may hand
            // over bytes before it throws. That is why the check below bounds the bytes rather
            // than forbidding them.
            archive.ExtractEntry(archive.Entries().at(c.entry), [&handed](std::string_view data) { handed += data.size(); });
            ADD_FAILURE() << c.archive << " was extracted";
        } catch (const ZipError& error) {
            EXPECT_EQ(error.Fault(), c.fault) << c.archive << ": " << error.what();
        }
        // Never more than the directory's size, whatever the data inflates to.
        EXPECT_LE(handed, archive.Entries()[c.entry].size) << c.archive;
    }
}

}  // namespace
}  // namespace vu
