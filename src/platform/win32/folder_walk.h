#pragma once
// The walk from a trusted folder down to a path below it, one folder at a time. Every folder is
// opened without following a reparse point and must be the very entry its parent holds under
// that name: its final path is its parent's final path and its name. A link (symbolic link,
// junction, or a Unix link that Wine follows silently) resolves elsewhere and is refused. The
// folders stay open without delete sharing while the caller works, so none can be renamed or
// replaced by a link meanwhile.

#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vu::platform::win32 {

// An open file or folder handle, closed when the object goes; INVALID_HANDLE_VALUE when empty.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept
        : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    HANDLE Get() const noexcept { return handle_; }
    HANDLE Release() noexcept { return std::exchange(handle_, INVALID_HANDLE_VALUE); }
    explicit operator bool() const noexcept { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The checked folders down to the one holding a path's last component, and that component.
struct ParentFolder {
    std::vector<FileHandle> held;  // root first, the holding folder last
    std::wstring folderPath;       // the holding folder as given, ending with "\"
    std::wstring folderFinal;      // its final path, as the system resolves it
    std::wstring leaf;             // empty for root itself

    std::wstring LeafPath() const { return folderPath + leaf; }
    // True when the open handle is the entry `leaf` of the holding folder itself and no
    // reparse point.
    bool HoldsInPlace(HANDLE handle) const;
};

// Walks from root (ANSI, ending with "\") to the relative path below it (ANSI). A link on the way
// fails with OsError::LinkOnPath, a ".." with ERROR_INVALID_PARAMETER; with createFolders,
// missing folders are made. None on failure, with the last error set.
std::optional<ParentFolder> OpenParentBelow(const std::string& root, const std::string& relative,
                                            bool createFolders);

// The relative part of path below root, or none (ERROR_INVALID_PARAMETER) when path does not
// begin with root.
std::optional<std::string> RelativeBelow(const std::string& root, const std::string& path);

// Opens the file at path without following a reparse point, for the given access.
FileHandle OpenEntry(const std::wstring& path, DWORD access, DWORD share, DWORD creation);
// Opens the file or folder at path without following a reparse point, to check what it is.
FileHandle OpenAnyEntry(const std::wstring& path);
bool IsFolder(HANDLE handle);

// Offset of the last component of an ANSI path: just after its last separator that is a
// character of its own (in a two-byte code page a second byte may be 0x5C).
std::size_t NameStart(const std::string& path);

}  // namespace vu::platform::win32
