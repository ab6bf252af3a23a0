// VuUpdatePackage: the package installer a job runs on its "pkg" folder.
//   VuUpdatePackage <working folder> <package folder> reserved
// Copies the package folder's tree into the working folder and exits with one of the codes of
// InstallResult, which the usage text lists.

#include <cstdio>
#include <cstring>

#include "package_copy.h"

namespace {

constexpr char kUsage[] =
    "Usage: VuUpdatePackage <working folder> <package folder> reserved\n"
    "Copies every file below the package folder to the same place below the working folder,\n"
    "each through a temporary name (\".pkgnew\") and a rename.\n"
    "Exit codes:\n"
    "  0  installed\n"
    "  1  wrong arguments (this text)\n"
    "  2  the working folder is not a folder\n"
    "  3  the package folder is not a folder\n"
    "  4  a folder of the package cannot be listed\n"
    "  5  the package holds a symbolic link or junction (nothing is copied)\n"
    "  6  a folder cannot be created in the working folder\n"
    "  7  a file cannot be copied to its temporary name\n"
    "  8  a temporary file cannot be renamed onto its target\n";

}  // namespace

int main(int argc, char** argv) {
    using vu::installer::InstallResult;
    if (argc != 4 || std::strcmp(argv[3], "reserved") != 0) {
        std::fputs(kUsage, stderr);
        return static_cast<int>(InstallResult::kUsage);
    }
    const InstallResult result = vu::installer::InstallPackage(argv[1], argv[2]);
    if (result != InstallResult::kInstalled)
        std::fprintf(stderr, "VuUpdatePackage: failed with exit code %d\n", static_cast<int>(result));
    return static_cast<int>(result);
}
