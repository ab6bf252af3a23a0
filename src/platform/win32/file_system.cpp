/*
 * Thin wrappers over the ANSI Win32 file calls turn each BOOL into bool and leave failure detail
 * in the thread's last error. The "Below" functions guard against links: each takes the part of
 * the path below a root, walks it with the folder walk, opens the last entry and checks that it is
 * the entry its holding folder holds. The open folders in the returned ParentFolder stay held
 * until the function returns, so the checked path cannot be swapped before the final call acts.
 */
#include "platform/file_system.h"

#include <windows.h>

#include <memory>

#include "platform/code_page.h"
#include "platform/system_error.h"
#include "platform/win32/folder_walk.h"

namespace vu::platform {
namespace {

// Deleter for FindHandle; a FindHandle is made only after the INVALID_HANDLE_VALUE check, because
// that value is non-null and would also reach FindClose.
struct FindCloser {
    void operator()(HANDLE handle) const noexcept { FindClose(handle); }
};
using FindHandle = std::unique_ptr<void, FindCloser>;

// Joins two 32-bit halves into one 64-bit value, for example high 1 and low 5 give 4294967301.
std::int64_t Combine(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

}  // namespace

// Gives none when the attributes cannot be read, for example for a missing path.
std::optional<std::uint32_t> ReadAttributes(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    return attributes;
}

bool WriteAttributes(const std::string& path, std::uint32_t attributes) {
    return SetFileAttributesA(path.c_str(), attributes) != 0;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileA(from.c_str(), to.c_str()) != 0;
}

// MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
bool RenameOver(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The target's folder part becomes the trusted root, so only its last name is checked:
// "C:\out\a.txt" gives root "C:\out\" and leaf "a.txt". A target that does not exist yet passes.
bool CopyFileTo(const std::string& from, const std::string& to, bool overwrite) {
    // The system copy writes through a link at the target's name; such a target is refused.
    if (!ReachedWithoutLinks(to.substr(0, win32::NameStart(to)), to)) {
        SetLastError(OsErrorCode(OsError::LinkOnPath));
        return false;
    }
    // CopyFileA's third argument means fail-if-exists, so it is the inverse of overwrite.
    return CopyFileA(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE) != 0;
}

bool MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

bool MakeFolders(const std::string& path) {
    // Separators are found as characters: a two-byte character may end in the backslash's byte.
    const AnsiCharset charset = SystemAnsiCharset();
    std::string folder = path;
    while (!folder.empty() && (charset.EndsWith(folder, '\\') || folder.back() == '/')) folder.pop_back();
    // An empty path, or one made only of separators, gives false; a folder that already exists
    // gives true.
    if (folder.empty() || FolderExists(folder)) return !folder.empty();
    const auto cut = charset.FindLastOf(folder, "\\/");
    // The parent is made first, recursively. The recursion stops at a drive root: for "C:\a" the
    // cut is 2 and folder[1] is ':'. It also stops at a leading separator, where the cut is 0.
    if (cut != std::string::npos && cut > 0 && folder[cut - 1] != ':' && !MakeFolders(folder.substr(0, cut)))
        return false;
    // A folder that exists despite the failed create still counts as made; a file of that name
    // fails both checks.
    return MakeFolder(folder) || FolderExists(folder);
}

bool RemoveFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

bool ReachedWithoutLinks(const std::string& root, const std::string& path) {
    const auto relative = win32::RelativeBelow(root, path);
    if (!relative) return false;
    const auto parent = win32::OpenParentBelow(root, *relative, false);
    if (!parent) {
        const DWORD error = GetLastError();
        // Walk failures other than a link or a ".." (such as a missing folder) leave nothing that
        // could redirect, so the path counts as reached.
        return error != OsErrorCode(OsError::LinkOnPath) && error != ERROR_INVALID_PARAMETER;
    }
    if (parent->leaf.empty()) return true;
    const win32::FileHandle entry = win32::OpenAnyEntry(parent->LeafPath());
    // A leaf that cannot be opened passes; one that opens must be the holding folder's own entry,
    // not a link.
    return !entry || parent->HoldsInPlace(entry.Get());
}

bool MakeFoldersBelow(const std::string& root, const std::string& path) {
    const auto relative = win32::RelativeBelow(root, path);
    if (!relative) return false;
    const auto parent = win32::OpenParentBelow(root, *relative, true);
    if (!parent) return false;
    if (parent->leaf.empty()) return true;
    // The result is not checked here; the open and the checks below decide whether an existing
    // entry is acceptable.
    CreateDirectoryW(parent->LeafPath().c_str(), nullptr);
    const win32::FileHandle folder = win32::OpenAnyEntry(parent->LeafPath());
    if (!folder) return false;
    if (!parent->HoldsInPlace(folder.Get())) {
        SetLastError(OsErrorCode(OsError::LinkOnPath));
        return false;
    }
    if (!win32::IsFolder(folder.Get())) {
        SetLastError(ERROR_DIRECTORY);
        return false;
    }
    return true;
}

bool RemoveFileBelow(const std::string& root, const std::string& path) {
    const auto relative = win32::RelativeBelow(root, path);
    if (!relative) return false;
    const auto parent = win32::OpenParentBelow(root, *relative, false);
    if (!parent) return false;
    // Opened without folder semantics, a folder fails here as it does for DeleteFile.
    const win32::FileHandle file =
        win32::OpenEntry(parent->LeafPath(), DELETE | FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (!file) return false;
    if (!parent->HoldsInPlace(file.Get())) {
        SetLastError(OsErrorCode(OsError::LinkOnPath));
        return false;
    }
    // Deleting through the handle that was checked: a swap of the name cannot redirect it.
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
    std::string pattern = folder;
    // "C:\d" becomes "C:\d\*.*"; an empty folder gives "*.*", which lists the current folder.
    if (!pattern.empty() && !SystemAnsiCharset().EndsWith(pattern, '\\')) pattern += '\\';
    pattern += "*.*";
    WIN32_FIND_DATAA data;
    const HANDLE first = FindFirstFileA(pattern.c_str(), &data);
    if (first == INVALID_HANDLE_VALUE) {
        // No match at all reads as an empty folder; any other failure gives none.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return std::vector<FolderEntry>{};
        return std::nullopt;
    }
    const FindHandle find(first);
    std::vector<FolderEntry> entries;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        entries.push_back({name, data.dwFileAttributes});
    } while (FindNextFileA(find.get(), &data));
    // FindNextFileA ends the loop on any failure; only ERROR_NO_MORE_FILES is a normal end, and
    // any other error drops the partial list.
    if (GetLastError() != ERROR_NO_MORE_FILES) return std::nullopt;
    return entries;
}

// Gives a default stamp when the query fails; the times are FILETIME counts of 100-nanosecond
// units.
FileStamp StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
    return {Combine(data.nFileSizeHigh, data.nFileSizeLow),
            Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
            static_cast<std::uint64_t>(
                Combine(data.ftCreationTime.dwHighDateTime, data.ftCreationTime.dwLowDateTime))};
}

}  // namespace vu::platform
