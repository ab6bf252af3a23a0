/*
 * Installs a package in two passes: it first walks the package tree into a plan of folders
 * (parents first) and files, and only then writes. If a folder cannot be listed or any entry is a
 * link, the result is returned before anything is written. The writing pass creates missing
 * folders below the working folder, then copies each file to a temporary name and renames it onto
 * its target. The first failure stops the install and is returned; files already copied stay in
 * place.
 */
#include "package_copy.h"

#include <vector>

#include "platform/file_system.h"

namespace vu::installer {
namespace {

std::string WithoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// What the copy does, worked out before anything is written.
struct CopyPlan {
    std::vector<std::string> folders;  // relative to the package, parents first
    std::vector<std::string> files;
};

InstallResult PlanFolder(const std::string& packageFolder, const std::string& relative,
                         CopyPlan& plan) {
    const std::string folder = relative.empty() ? packageFolder : packageFolder + "\\" + relative;
    const auto entries = platform::ListFolder(folder);
    if (!entries) return InstallResult::kPackageUnreadable;
    for (const platform::FolderEntry& entry : *entries) {
        const std::string path = relative.empty() ? entry.name : relative + "\\" + entry.name;
        // Tested before the folder bit, so a link to a folder is refused rather than walked into.
        if ((entry.attributes & platform::kAttributeLink) != 0) return InstallResult::kLinkInPackage;
        if ((entry.attributes & platform::kAttributeFolder) != 0) {
            // Pushed before recursing, so each parent precedes its children and MakeFolders meets
            // them in order.
            plan.folders.push_back(path);
            const InstallResult result = PlanFolder(packageFolder, path, plan);
            if (result != InstallResult::kInstalled) return result;
        } else {
            plan.files.push_back(path);
        }
    }
    return InstallResult::kInstalled;
}

void ClearReadOnlyAttribute(const std::string& path) {
    const auto attributes = platform::ReadAttributes(path);
    if (attributes && (*attributes & platform::kAttributeReadOnly) != 0)
        platform::WriteAttributes(path, *attributes & ~platform::kAttributeReadOnly);
}

InstallResult CopyFile(const std::string& from, const std::string& to) {
    const std::string temporary = to + kTemporaryExtension;
    // A read-only leftover from an earlier run is cleared first so it can be removed.
    ClearReadOnlyAttribute(temporary);
    platform::RemoveFile(temporary);
    if (!platform::CopyFileTo(from, temporary, true)) {
        platform::RemoveFile(temporary);
        return InstallResult::kCopyFailed;
    }
    // A read-only target is made writable so it does not block the rename over it.
    ClearReadOnlyAttribute(to);
    if (!platform::RenameOver(temporary, to)) {
        ClearReadOnlyAttribute(temporary);
        platform::RemoveFile(temporary);
        return InstallResult::kRenameFailed;
    }
    return InstallResult::kInstalled;
}

}  // namespace

InstallResult InstallPackage(const std::string& workFolder, const std::string& packageFolder) {
    const std::string work = WithoutTrailingSeparators(workFolder);
    const std::string package = WithoutTrailingSeparators(packageFolder);
    if (!platform::FolderExists(work)) return InstallResult::kNoWorkFolder;
    if (!platform::FolderExists(package)) return InstallResult::kNoPackageFolder;

    CopyPlan plan;
    if (const InstallResult planned = PlanFolder(package, "", plan);
        planned != InstallResult::kInstalled)
        return planned;
    for (const std::string& folder : plan.folders) {
        const std::string target = work + "\\" + folder;
        if (!platform::FolderExists(target) && !platform::MakeFolders(target))
            return InstallResult::kFolderNotCreated;
    }
    for (const std::string& file : plan.files) {
        const InstallResult copied = CopyFile(package + "\\" + file, work + "\\" + file);
        if (copied != InstallResult::kInstalled) return copied;
    }
    return InstallResult::kInstalled;
}

}  // namespace vu::installer
