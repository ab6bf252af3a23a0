// The component's binding of the patch engine, with the engine built beside the component
// copied next to this test program, where the binding looks for it.
#include "engines/patch_engine.h"

#include <gtest/gtest.h>

#include "helpers/environment_path.h"
#include "helpers/temp_folder.h"
#include "helpers/patch_fixtures.h"
#include "platform/dynamic_library.h"
#include "platform/file_system.h"
#include "vekpatch.h"

namespace vu {
namespace {

class PatchEngineBindingTest : public ::testing::Test {
protected:
    // Deleting any copy left from an earlier run makes each test start with no engine beside the
    // program.
    void SetUp() override { platform::RemoveFile(EnginePath()); }
    void TearDown() override {
        // Unloaded before the copy is removed, since a loaded library cannot be deleted on
        // Windows.
        UnloadPatchEngine();
        platform::RemoveFile(EnginePath());
    }

    static std::string EnginePath() {
        return test::ProgramFolder() + platform::LibraryFileName("vekpatch.dll");
    }
    static void InstallEngine(const std::string& built) {
        // The path comes from the VU_PATCH_ENGINE environment variable; an unset variable gives an
        // empty path and fails here.
        ASSERT_FALSE(built.empty());
        ASSERT_TRUE(platform::CopyFileTo(built, EnginePath(), true)) << built;
    }
    static void InstallBuiltEngine() { InstallEngine(test::PathFromEnvironment("VU_PATCH_ENGINE")); }

    // A copy of a fixture case's old file to patch.
    std::string SourceCopy(const std::string& caseName) {
        const std::string source = folder_ / "data.bin";
        // Every call writes to the same data.bin and overwrites it, so a test holds one source
        // copy at a time.
        EXPECT_TRUE(platform::CopyFileTo(test::FixtureFile(caseName, "old"), source, true));
        return source;
    }

    test::TempFolder folder_;
};

TEST_F(PatchEngineBindingTest, LoadsCallsAndUnloads) {
    InstallBuiltEngine();
    ASSERT_TRUE(LoadPatchEngine());
    EXPECT_TRUE(PatchEngineLoaded());

    const std::string source = SourceCopy("many_windows");
    EXPECT_EQ(PatchPkg(source, test::FixtureFile("many_windows", "patch")), VEKPATCH_OK);
    EXPECT_TRUE(test::ReadFileBytes(source) == test::FixtureBytes("many_windows", "new"));

    UnloadPatchEngine();
    EXPECT_FALSE(PatchEngineLoaded());
    // Once unloaded, PatchPkg returns kPatchEngineNotLoaded instead of calling into the freed
    // library.
    EXPECT_EQ(PatchPkg(source, test::FixtureFile("many_windows", "patch")), kPatchEngineNotLoaded);
    // A library still held could not be deleted on Windows.
    EXPECT_TRUE(platform::RemoveFile(EnginePath()));
}

TEST_F(PatchEngineBindingTest, NegativeResultsComeThroughUnchanged) {
    InstallBuiltEngine();
    ASSERT_TRUE(LoadPatchEngine());
    const struct {
        const char* what;
        std::string source;
        std::string patch;
        std::int32_t expected;
    } cases[] = {
        {"secondary compression", SourceCopy("secondary_djw"), test::FixtureFile("secondary_djw", "patch"),
         VEKPATCH_SECONDARY_COMPRESSION},
        {"missing source", folder_ / "none.bin", test::FixtureFile("small_edit", "patch"),
         VEKPATCH_SOURCE_MISSING},
        {"missing patch", SourceCopy("small_edit"), folder_ / "none.pat", VEKPATCH_PATCH_UNREADABLE},
        {"empty paths", "", "", VEKPATCH_BAD_ARGUMENTS},
    };
    // Each engine code must pass through the binding unchanged; the trace names the case that
    // fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PatchPkg(c.source, c.patch), c.expected);
    }
}

TEST_F(PatchEngineBindingTest, APathThatDoesNotFitItsBufferIsRefusedNotCut) {
    InstallBuiltEngine();
    ASSERT_TRUE(LoadPatchEngine());
    const std::string source = SourceCopy("small_edit");
    const std::string before = test::ReadFileBytes(source);
    const std::string patch = test::FixtureFile("small_edit", "patch");
    // The same file, named in more than 259 bytes: repeated separators count as one.
    const std::string longSource = folder_.Path() + std::string(270 - folder_.Path().size(), '\\') + "data.bin";
    // The expected messages show kPatchPathBufferSize is 260: 259 bytes plus a terminator fit, and
    // 260 are refused.
    const std::string fits(kPatchPathBufferSize - 1, 'a');
    const std::string tooLong(kPatchPathBufferSize, 'a');

    EXPECT_EQ(PatchPkg(longSource, patch), kPatchPathTooLong);
    EXPECT_EQ(PatchPkg(source, tooLong), kPatchPathTooLong);
    // The unchanged source shows that the long paths were refused outright, not shortened into
    // another path and patched.
    EXPECT_EQ(test::ReadFileBytes(source), before);

    EXPECT_EQ(PatchPathRefusal(source, patch), "");
    // Only the length is checked here, so 259-byte names of files that do not exist are not
    // refused.
    EXPECT_EQ(PatchPathRefusal(fits, fits), "");
    EXPECT_EQ(PatchPathRefusal(source, tooLong), "PatchPkg path too long (260 bytes, at most 259): " + tooLong);
    EXPECT_EQ(PatchPathRefusal(longSource, patch),
              "PatchPkg path too long (" + std::to_string(longSource.size()) + " bytes, at most 259): " +
                  longSource);
}

TEST_F(PatchEngineBindingTest, WithoutAUsableEngineNothingLoads) {
    // SetUp removed the library, so loading finds nothing.
    EXPECT_FALSE(LoadPatchEngine());  // no library
    EXPECT_FALSE(PatchEngineLoaded());

    // A library lacking PatchPkg must be refused as a whole, leaving the binding unloaded.
    InstallEngine(test::ProgramFolder() + VU_TEST_ENGINE_PARTIAL);  // a library without PatchPkg
    EXPECT_FALSE(LoadPatchEngine());
    EXPECT_FALSE(PatchEngineLoaded());
    EXPECT_EQ(PatchPkg(folder_ / "a", folder_ / "b"), kPatchEngineNotLoaded);
    // Removing the file succeeds only if the failed load let go of the library.
    EXPECT_TRUE(platform::RemoveFile(EnginePath()));  // released again
}

TEST(PatchResultLog, LinesAreAppendedWithCrLf) {
    const test::TempFolder work;
    const std::string line1 = PatchResultLine(0, work / "a.dat", work / "a.dat.p\\a.pat");
    EXPECT_EQ(line1, "PatchPkg Result:0\tsourceFile:" + work / "a.dat" + "\tpatchFile:" + work / "a.dat.p\\a.pat");
    const std::string line2 = PatchResultLine(-6, "b", "c");
    EXPECT_EQ(line2, "PatchPkg Result:-6\tsourceFile:b\tpatchFile:c");

    ASSERT_TRUE(AppendPatchResult(work.Path(), line1));
    // The log is marked read-only between the two appends, and the second append must still
    // succeed.
    platform::WriteAttributes(work / "vekpatch.log", platform::kAttributeReadOnly);
    ASSERT_TRUE(AppendPatchResult(work.Path(), line2));
    // Each line is written with "\r\n" after it, in the order the lines were appended.
    EXPECT_EQ(test::ReadFileBytes(work / "vekpatch.log"), line1 + "\r\n" + line2 + "\r\n");
}

}  // namespace
}  // namespace vu
