/*
 * Two recursive walks over a folder, built on the platform's folder listing. DeleteFolderTree
 * deletes every file below the folder, clearing a read-only attribute first. It removes links
 * themselves without entering them and, when asked, also removes each folder it has emptied.
 * PruneEmptyFolders tries to remove each folder after its subfolders, but leaves in place a folder
 * that holds a ".temp" file. Both skip dot names and volume labels, and neither removes a drive or
 * a drive root.
 */
#include "support/folder_tree.h"

#include <string_view>

#include "platform/file_system.h"
#include "support/path_helpers.h"
#include "text/ascii.h"

namespace vu {
namespace {

using platform::FolderEntry;

// Entries both walks leave alone: "." and "..", any other name beginning with a dot, and a
// volume label.
bool IsSkipped(const FolderEntry& entry) {
    return entry.name.empty() || entry.name.front() == '.' ||
           (entry.attributes & platform::kAttributeVolumeLabel) != 0;
}

bool IsFolder(const FolderEntry& entry) { return (entry.attributes & platform::kAttributeFolder) != 0; }
bool IsLink(const FolderEntry& entry) { return (entry.attributes & platform::kAttributeLink) != 0; }

// "C:" or "C:\": a drive, which is never removed.
bool IsDriveOrDriveRoot(const std::string& folder) {
    return (folder.size() == 2 && folder[1] == ':') || (folder.size() == 3 && folder[1] == ':' && folder[2] == '\\');
}

// A partly downloaded file: its name ends in ".temp", in any case.
bool IsPartialDownload(const FolderEntry& entry) {
    return !IsFolder(entry) && EndsWithIgnoringAsciiCase(entry.name, ".temp");
}

// Removes a link itself, whichever kind of object it points at.
bool RemoveLink(const std::string& path, const FolderEntry& entry) {
    return IsFolder(entry) ? platform::RemoveFolder(path) : platform::RemoveFile(path);
}

// Writing the archive attribute alone replaces the whole attribute set, so read-only is gone
// before the file is removed.
bool DeleteTreeFile(const std::string& path, const FolderEntry& entry) {
    if ((entry.attributes & platform::kAttributeReadOnly) != 0)
        platform::WriteAttributes(path, platform::kAttributeArchive);
    return platform::RemoveFile(path);
}

}  // namespace

bool DeleteFolderTree(const std::string& folder, bool removeFolders) {
    // A missing folder or a failed listing is a failure, and nothing below the folder is touched.
    if (!platform::FolderExists(folder)) return false;
    const std::string prefix = AddTrailingBackslash(folder);
    const auto entries = platform::ListFolder(prefix);
    if (!entries) return false;
    bool result = true;
    for (const FolderEntry& entry : *entries) {
        if (IsSkipped(entry)) continue;
        const std::string path = prefix + entry.name;
        if (IsLink(entry)) {
            // Without removeFolders, a link to a folder stays while a link to a file goes. The
            // call comes before "&& result" so that every entry is still tried after an earlier
            // failure.
            if (removeFolders || !IsFolder(entry)) result = RemoveLink(path, entry) && result;
        } else if (IsFolder(entry)) {
            result = DeleteFolderTree(path, removeFolders) && result;
        } else {
            result = DeleteTreeFile(path, entry) && result;
        }
    }
    // The folder itself goes only when every entry below it went, and the result of that removal
    // becomes the result. A drive or drive root keeps the earlier true.
    if (removeFolders && result && !IsDriveOrDriveRoot(folder)) result = platform::RemoveFolder(folder);
    return result;
}

bool PruneEmptyFolders(const std::string& folder) {
    if (!platform::FolderExists(folder)) return false;
    const std::string prefix = AddTrailingBackslash(folder);
    const auto entries = platform::ListFolder(prefix);
    if (!entries) return false;
    bool holdsPartialDownload = false;
    for (const FolderEntry& entry : *entries) {
        // This is tested before the skip below, so a file named just ".temp", which starts with a
        // dot, still counts.
        if (IsPartialDownload(entry)) holdsPartialDownload = true;
        if (IsSkipped(entry) || !IsFolder(entry)) continue;
        const std::string path = prefix + entry.name;
        if (IsLink(entry)) {
            // A link to a folder is removed without looking inside it.
            platform::RemoveFolder(path);
        } else {
            PruneEmptyFolders(path);
        }
    }
    // A folder keeping a partial download counts as a success, although its subfolders have still
    // been pruned.
    if (holdsPartialDownload) return true;
    return IsDriveOrDriveRoot(folder) ? false : platform::RemoveFolder(folder);
}

}  // namespace vu
