#pragma once
// Copying a package folder's tree into a working folder, one file at a time through a
// temporary name and a rename, so that a target is either its old or its new file.

#include <string>

namespace vu::installer {

// The installer's exit codes: 0 for success and one code for each kind of failure.
enum class InstallResult : int {
    kInstalled = 0,
    kUsage = 1,               // not called with a working folder, a package folder and "reserved"
    kNoWorkFolder = 2,        // the working folder is not a folder
    kNoPackageFolder = 3,     // the package folder is not a folder
    kPackageUnreadable = 4,   // a folder of the package cannot be listed
    kLinkInPackage = 5,       // the package holds a symbolic link or junction
    kFolderNotCreated = 6,    // a folder cannot be created in the working folder
    kCopyFailed = 7,          // a file cannot be copied to its temporary name
    kRenameFailed = 8,        // a temporary file cannot be renamed onto its target
};

// The extension of a file while it is being copied, before it takes its target's name.
inline constexpr char kTemporaryExtension[] = ".pkgnew";

// Copies every file below packageFolder to the same relative path below workFolder, creating
// the folders on the way and replacing read-only targets. The package is listed in full first,
// so a package that cannot be read or holds a link changes nothing. Paths may end with a
// separator or not.
InstallResult InstallPackage(const std::string& workFolder, const std::string& packageFolder);

}  // namespace vu::installer
