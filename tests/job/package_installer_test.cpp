// The package installer stand-in run as a program: a package tree copied into a working folder
// (read-only targets replaced, no temporary files left), and its exit code for each failure.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "helpers/environment_path.h"
#include "helpers/links.h"
#include "helpers/temp_folder.h"
#include "platform/file_system.h"
#include "platform/process.h"

namespace vu {
namespace {

// A folder without its trailing backslash, which a Windows program would read as an escaped
// closing quote.
std::string Bare(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

// Runs the installer with the arguments (each quoted) and answers its exit code.
std::uint32_t RunInstaller(const std::vector<std::string>& arguments) {
    std::string line = "\"" + test::PathFromEnvironment("VU_PACKAGE_INSTALLER") + "\"";
    for (const std::string& argument : arguments) line += " \"" + argument + "\"";
    auto process = platform::Process::Start(line, "", false);
    EXPECT_TRUE(process.has_value()) << line;
    return process ? process->WaitForExit() : 0xDEADu;
}

class PackageInstallerTest : public ::testing::Test {
protected:
    std::string Work(const std::string& name) const { return work / name; }
    std::string Package(const std::string& name) const { return work / ("pkg\\" + name); }
    const test::TempFolder work;
};

TEST_F(PackageInstallerTest, CopiesTheTreeOverExistingAndReadOnlyFiles) {
    ASSERT_TRUE(platform::MakeFolders(Package("data\\deep")));
    ASSERT_TRUE(platform::MakeFolder(Package("empty")));
    test::WriteFileBytes(Package("top.txt"), "new top");
    test::WriteFileBytes(Package("data\\deep\\a.pak"), "alpha");
    test::WriteFileBytes(Work("top.txt"), "old top");
    platform::WriteAttributes(Work("top.txt"), platform::kAttributeReadOnly);
    test::WriteFileBytes(Work("keep.txt"), "untouched");

    EXPECT_EQ(RunInstaller({Bare(work.Path()), Bare(Package("")), "reserved"}), 0u);

    std::map<std::string, std::string> expected = test::FolderContent(Package(""));
    std::map<std::string, std::string> installed;
    for (const auto& [name, bytes] : test::FolderContent(Work(""))) {
        if (name.rfind("pkg", 0) != 0 && name != "keep.txt") installed[name] = bytes;
    }
    EXPECT_EQ(installed, expected);
    EXPECT_EQ(test::ReadFileBytes(Work("keep.txt")), "untouched");
    EXPECT_TRUE(platform::FileExists(Package("top.txt"))) << "the package itself stays";
}

TEST_F(PackageInstallerTest, EachKindOfFailureHasItsOwnCode) {
    ASSERT_TRUE(platform::MakeFolders(Package("data")));
    test::WriteFileBytes(Package("data\\a.pak"), "alpha");
    test::WriteFileBytes(Package("b.pak"), "bravo");
    const std::string workDir = Bare(Work(""));
    const std::string pkg = Bare(Package(""));

    EXPECT_EQ(RunInstaller({workDir, pkg}), 1u) << "two arguments";
    EXPECT_EQ(RunInstaller({workDir, pkg, "other"}), 1u) << "no reserved word";
    EXPECT_EQ(RunInstaller({Work("missing"), pkg, "reserved"}), 2u);
    EXPECT_EQ(RunInstaller({workDir, Work("missing"), "reserved"}), 3u);

    // A file where the package needs a folder, then a folder where it needs a file.
    test::WriteFileBytes(Work("data"), "in the way");
    EXPECT_EQ(RunInstaller({workDir, pkg, "reserved"}), 6u);
    platform::RemoveFile(Work("data"));
    ASSERT_TRUE(platform::MakeFolders(Work("b.pak\\inside")));
    EXPECT_EQ(RunInstaller({workDir, pkg, "reserved"}), 8u);
    EXPECT_FALSE(platform::FileExists(Work("b.pak.pkgnew"))) << "no temporary file is left";
    ASSERT_TRUE(platform::RemoveFolder(Work("b.pak\\inside")));
    ASSERT_TRUE(platform::RemoveFolder(Work("b.pak")));

    // A link in the package: refused before anything is copied.
    const test::TempFolder elsewhere;
    test::WriteFileBytes(elsewhere / "secret.txt", "outside");
    ASSERT_FALSE(test::MakeLink(Package("linked"), elsewhere.Path(), true).empty());
    platform::RemoveFile(Work("data\\a.pak"));
    EXPECT_EQ(RunInstaller({workDir, pkg, "reserved"}), 5u);
    EXPECT_FALSE(platform::FileExists(Work("data\\a.pak")));
    EXPECT_FALSE(platform::FileExists(Work("linked\\secret.txt")));
}

}  // namespace
}  // namespace vu
