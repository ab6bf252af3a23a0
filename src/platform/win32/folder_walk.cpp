/*
 * Opens the root as given, then each component below it without following a reparse point. Each
 * component is accepted only when its handle has no reparse attribute and its final path equals
 * the parent's final path plus its name, compared ordinally and ignoring case. HoldsInPlace
 * applies the same test to the leaf, which the caller opens. Checked folders are kept open without
 * delete sharing in ParentFolder::held, in order from the root down. NameStart finds the last name
 * of an ANSI path without splitting a two-byte character.
 */
#include "platform/win32/folder_walk.h"

#include "platform/system_error.h"
#include "platform/win32/wide_text.h"

namespace vu::platform::win32 {
namespace {

// Used for OpenAnyEntry, so checking an entry never keeps others from renaming or deleting it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held folders may be read and written in, but not renamed or deleted.
constexpr DWORD kShareHeld = FILE_SHARE_READ | FILE_SHARE_WRITE;

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder; only attribute access is
// asked for.
FileHandle OpenFolder(const std::wstring& path, DWORD flags) {
    return FileHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareHeld, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
}

std::optional<std::wstring> FinalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(),
                                                       static_cast<DWORD>(path.size()), 0);
        if (length == 0) return std::nullopt;
        // When the buffer is too small the call returns the size needed including the terminator,
        // otherwise the length without it. For a 300-character path the call first returns 301;
        // after the resize to 301 it returns 300, which fits.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

std::optional<DWORD> AttributesOf(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
    return info.dwFileAttributes;
}

// True when the handle is the entry `name` of the folder whose final path is given, no link.
bool IsEntryOf(HANDLE handle, const std::wstring& folderFinal, const std::wstring& name) {
    const auto attributes = AttributesOf(handle);
    // An entry opened without following its reparse point still carries the attribute, so any link
    // fails here before the path compare.
    if (!attributes || (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
    const auto final = FinalPathOf(handle);
    if (!final) return false;
    std::wstring expected = folderFinal;
    // A drive root's final path already ends in a backslash, so none is added: "\\?\C:\" plus "a"
    // gives "\\?\C:\a".
    if (!expected.empty() && expected.back() != L'\\') expected += L'\\';
    expected += name;
    // Case is ignored because the final path shows the name as stored, which may differ in case
    // from the name given.
    return CompareStringOrdinal(final->data(), static_cast<int>(final->size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The components of a relative path, without empty ones and ".".
std::vector<std::wstring> Components(const std::wstring& relative) {
    std::vector<std::wstring> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find_first_of(L"\\/", start);
        // At the last component end is npos, and substr then takes the rest. "a\.\b/" gives "a"
        // and "b"; ".." is kept for the caller to refuse.
        std::wstring component = relative.substr(start, end - start);
        if (!component.empty() && component != L".") components.push_back(std::move(component));
        if (end == std::wstring::npos) return components;
        start = end + 1;
    }
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // The self-check keeps a self-assignment from closing the handle it keeps.
    if (this != &other) {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool ParentFolder::HoldsInPlace(HANDLE handle) const {
    return IsEntryOf(handle, folderFinal, leaf);
}

std::optional<std::string> RelativeBelow(const std::string& root, const std::string& path) {
    // The prefix compare is byte for byte and case-sensitive, so "c:\root\x" is not below
    // "C:\root\". An empty root lets every path through whole.
    if (path.compare(0, root.size(), root) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return path.substr(root.size());
}

std::optional<ParentFolder> OpenParentBelow(const std::string& root, const std::string& relative,
                                            bool createFolders) {
    std::vector<std::wstring> components = Components(WideFromAnsi(relative));
    for (const std::wstring& component : components) {
        // A ".." anywhere is refused before anything is opened.
        if (component == L"..") {
            SetLastError(ERROR_INVALID_PARAMETER);
            return std::nullopt;
        }
    }
    ParentFolder parent;
    parent.folderPath = root.empty() ? L".\\" : WideFromAnsi(root);
    if (parent.folderPath.back() != L'\\') parent.folderPath += L'\\';
    // The root itself is trusted, wherever its own path leads.
    FileHandle folder = OpenFolder(parent.folderPath, 0);
    if (!folder) return std::nullopt;
    auto final = FinalPathOf(folder.Get());
    if (!final) return std::nullopt;
    parent.folderFinal = std::move(*final);
    parent.held.push_back(std::move(folder));
    // The last component is not opened here; with no components the leaf stays empty and stands
    // for the root itself.
    if (!components.empty()) {
        parent.leaf = std::move(components.back());
        components.pop_back();
    }
    for (const std::wstring& component : components) {
        const std::wstring path = parent.folderPath + component + L'\\';
        // Made only inside a folder already checked; an existing name is checked below.
        if (createFolders) CreateDirectoryW(path.c_str(), nullptr);
        // Without FILE_FLAG_OPEN_REPARSE_POINT a link would be opened at its target; this way
        // IsEntryOf sees the link itself.
        folder = OpenFolder(path, FILE_FLAG_OPEN_REPARSE_POINT);
        if (!folder) return std::nullopt;
        if (!IsEntryOf(folder.Get(), parent.folderFinal, component)) {
            SetLastError(OsErrorCode(OsError::LinkOnPath));
            return std::nullopt;
        }
        if (!IsFolder(folder.Get())) {
            SetLastError(ERROR_DIRECTORY);
            return std::nullopt;
        }
        final = FinalPathOf(folder.Get());
        if (!final) return std::nullopt;
        // folderPath keeps the form built from the root, while folderFinal is the resolved path
        // the next component is checked against.
        parent.folderPath = path;
        parent.folderFinal = std::move(*final);
        parent.held.push_back(std::move(folder));
    }
    return parent;
}

FileHandle OpenAnyEntry(const std::wstring& path) {
    return FileHandle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
}

bool IsFolder(HANDLE handle) {
    // A handle whose attributes cannot be read counts as no folder.
    return (AttributesOf(handle).value_or(0) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::size_t NameStart(const std::string& path) {
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < path.size(); ++offset) {
        // IsDBCSLeadByte uses the system ANSI code page; a lead byte skips its trail byte, so a
        // trail byte equal to a backslash is not taken as a separator. "C:\out\a.txt" gives 7, and
        // a path with no separator gives 0.
        if (IsDBCSLeadByte(static_cast<BYTE>(path[offset])) && offset + 1 < path.size()) {
            ++offset;
        } else if (path[offset] == '\\' || path[offset] == '/') {
            start = offset + 1;
        }
    }
    return start;
}

FileHandle OpenEntry(const std::wstring& path, DWORD access, DWORD share, DWORD creation) {
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened, which RemoveFileBelow relies
    // on to refuse folders.
    return FileHandle(CreateFileW(path.c_str(), access, share, nullptr, creation,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

}  // namespace vu::platform::win32
