// Patches made by xdelta3 (make_patch_fixtures.py), applied by the engine's decoder.
#include <gtest/gtest.h>

#include "helpers/temp_folder.h"
#include "patch_application.h"
#include "helpers/patch_fixtures.h"
#include "platform/file_system.h"
#include "vekpatch.h"

namespace vu {
namespace {

using vekpatch::ApplyPatch;
using vekpatch::PatchLimits;

// A copy of a case's old file in a fresh folder, to be patched in place.
class PatchedCopy {
public:
    explicit PatchedCopy(const std::string& caseName) : caseName_(caseName) {
        const std::string old = test::FixtureFile(caseName, "old");
        if (platform::FileExists(old)) {
            EXPECT_TRUE(platform::CopyFileTo(old, Path(), true));
        } else {  // a case without a source: any file stands in for it
            test::WriteFileBytes(Path(), "content the patch does not read");
        }
    }
    std::string Path() const { return folder_ / "target.bin"; }
    std::string Content() const { return test::ReadFileBytes(Path()); }
    std::int32_t Apply(const std::string& patch) const { return ApplyPatch(Path(), patch, PatchLimits{}); }
    std::int32_t Apply() const { return Apply(test::FixtureFile(caseName_, "patch")); }
    // Only the patched file: no temporary file is left beside it.
    std::map<std::string, std::string> Folder() const { return test::FolderContent(folder_.Path()); }
    std::string WritePatch(const std::string& bytes) const {
        test::WriteFileBytes(patches_ / "patch.vcdiff", bytes);
        return patches_ / "patch.vcdiff";
    }

private:
    std::string caseName_;
    test::TempFolder folder_;
    test::TempFolder patches_;
};

class XdeltaPatchTest : public ::testing::TestWithParam<const char*> {};

TEST_P(XdeltaPatchTest, AppliesByteExactly) {
    const PatchedCopy copy(GetParam());
    ASSERT_EQ(copy.Apply(), VEKPATCH_OK);
    const std::string expected = test::FixtureBytes(GetParam(), "new");
    EXPECT_EQ(copy.Content().size(), expected.size());
    EXPECT_TRUE(copy.Content() == expected);
    EXPECT_EQ(copy.Folder().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, XdeltaPatchTest,
                         ::testing::Values("small_edit", "empty_source", "empty_target", "both_empty",
                                           "identical", "multi_window", "many_windows", "moved_blocks", "repeated_chunks",
                                           "runs_and_repeats", "no_source", "no_checksum"));

// A refused patch leaves the source as it was and no temporary file.
void ExpectRefused(const PatchedCopy& copy, const std::string& before, std::int32_t result,
                   std::int32_t expected) {
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(copy.Content() == before);
    EXPECT_EQ(copy.Folder().size(), 1u);
}

TEST(XdeltaPatchRefusal, SecondaryCompressionIsRefused) {
    for (const char* name : {"secondary_djw", "secondary_lzma"}) {
        SCOPED_TRACE(name);
        const PatchedCopy copy(name);
        const std::string before = copy.Content();
        ExpectRefused(copy, before, copy.Apply(), VEKPATCH_SECONDARY_COMPRESSION);
    }
}

TEST(XdeltaPatchRefusal, ATruncatedPatchIsRefused) {
    for (const char* name : {"small_edit", "multi_window"}) {
        const std::string patch = test::FixtureBytes(name, "patch");
        // Inside the magic, the header, the first window's header and sections, and the last byte.
        for (const std::size_t length : {std::size_t{0}, std::size_t{3}, std::size_t{5}, std::size_t{20},
                                         std::size_t{30}, patch.size() / 2, patch.size() - 1}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
            const PatchedCopy copy(name);
            const std::string before = copy.Content();
            ExpectRefused(copy, before, copy.Apply(copy.WritePatch(patch.substr(0, length))),
                          VEKPATCH_PATCH_TRUNCATED);
        }
    }
}

// The inserted text of the small case lies in the patch's data section as it is.
std::string WithMarkerByteFlipped(const std::string& patch) {
    std::string damaged = patch;
    const std::size_t at = damaged.find("INSERTED-BY-THE-NEW-VERSION");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) damaged[at + 5] ^= 0x20;
    return damaged;
}

TEST(XdeltaPatchRefusal, AFlippedByteFailsTheWindowChecksum) {
    const PatchedCopy copy("small_edit");
    const std::string before = copy.Content();
    const std::string patch = WithMarkerByteFlipped(test::FixtureBytes("small_edit", "patch"));
    ExpectRefused(copy, before, copy.Apply(copy.WritePatch(patch)), VEKPATCH_CHECKSUM_MISMATCH);
}

TEST(XdeltaPatchRefusal, WithoutAChecksumTheSameDamageGoesThrough) {
    const PatchedCopy copy("no_checksum");
    const std::string patch = WithMarkerByteFlipped(test::FixtureBytes("no_checksum", "patch"));
    EXPECT_EQ(copy.Apply(copy.WritePatch(patch)), VEKPATCH_OK);
    EXPECT_NE(copy.Content(), test::FixtureBytes("no_checksum", "new"));
}

TEST(XdeltaPatchRefusal, MissingFilesAndForeignPatches) {
    {
        const PatchedCopy copy("small_edit");
        ASSERT_TRUE(platform::RemoveFile(copy.Path()));
        EXPECT_EQ(copy.Apply(), VEKPATCH_SOURCE_MISSING);
        EXPECT_TRUE(copy.Folder().empty());
    }
    {
        const PatchedCopy copy("small_edit");
        const std::string before = copy.Content();
        ExpectRefused(copy, before, copy.Apply(copy.Path() + ".missing"), VEKPATCH_PATCH_UNREADABLE);
    }
    {
        const PatchedCopy copy("small_edit");
        const std::string before = copy.Content();
        ExpectRefused(copy, before, copy.Apply(copy.WritePatch("PK\x03\x04 not a delta at all")),
                      VEKPATCH_PATCH_DAMAGED);
    }
}

}  // namespace
}  // namespace vu
