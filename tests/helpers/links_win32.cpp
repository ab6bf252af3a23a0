/*
 * Makes a test link on Windows by trying, in order, a junction for folders, a Windows symbolic
 * link, and under Wine a Unix symbolic link made by running ln. MakeLink returns the name of the
 * first attempt that worked. Paths arrive as ANSI core paths and are widened with the ANSI code
 * page, and FullPath makes each target absolute before it goes into a link. A failed junction
 * removes the folder it created, so the next attempt finds the name free.
 */
#include "helpers/links.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <memory>
#include <vector>

namespace vu::test {
namespace {

// Two passes: the first call only measures the wide length, and the second converts into a string
// of exactly that size. No terminator is counted because an explicit byte count is passed.
std::wstring Wide(const std::string& ansi) {
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
    return wide;
}

// The first call returns the size needed including the terminating null, and the second returns
// the length written without it, so the resize drops the null. A relative path is resolved against
// the current folder.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

struct HandleCloser {
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

// The mount point record of a junction: the target in its "\??\" form, and no print name.
std::vector<char> MountPointRecord(const std::wstring& target) {
    const std::wstring substitute = L"\\??\\" + FullPath(target);
    const auto nameBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    constexpr WORD kNameFields = 4 * sizeof(WORD);
    const auto dataLength = static_cast<WORD>(kNameFields + nameBytes + 2 * sizeof(wchar_t));
    // Zero fill supplies the reserved bytes and the two null characters after the name: the
    // substitute's terminator and the empty print name.
    std::vector<char> record(8 + dataLength, '\0');
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(record.data(), &tag, sizeof tag);
    std::memcpy(record.data() + 4, &dataLength, sizeof dataLength);
    // The print name starts after the substitute and its null, hence nameBytes + 2, and has length
    // 0.
    const WORD fields[4] = {0, nameBytes, static_cast<WORD>(nameBytes + sizeof(wchar_t)), 0};
    std::memcpy(record.data() + 8, fields, sizeof fields);
    std::memcpy(record.data() + 8 + kNameFields, substitute.data(), nameBytes);
    return record;
}

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    // A junction is a reparse point set on an existing empty folder, so the folder is created
    // first.
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    bool made = false;
    {
        // FILE_FLAG_BACKUP_SEMANTICS lets a folder be opened, and FILE_FLAG_OPEN_REPARSE_POINT
        // opens the folder itself. The block closes the handle before the RemoveDirectoryW below.
        const std::unique_ptr<void, HandleCloser> folder(
            CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        std::vector<char> record = MountPointRecord(target);
        DWORD returned = 0;
        made = folder.get() != INVALID_HANDLE_VALUE &&
               DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, record.data(),
                               static_cast<DWORD>(record.size()), nullptr, 0, &returned, nullptr);
    }
    if (!made) RemoveDirectoryW(link.c_str());
    return made;
}

bool MakeSymbolicLink(const std::wstring& link, const std::wstring& target, bool isFolder) {
    constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // The unprivileged flag lets creation succeed without elevation where the system allows it.
    const DWORD flags = (isFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | kUnprivileged;
    // Wine answers success without making anything, so the link is looked for.
    return CreateSymbolicLinkW(link.c_str(), FullPath(target).c_str(), flags) &&
           GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
           (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine only: its name for a Windows path, and the Unix "ln" started as a Unix program. Wine
// gives no handle to wait for such a program, so the link is waited for; and as Wine shows no
// dangling link, one to a missing file is made while a stand-in file is there.
bool MakeUnixLink(const std::wstring& link, const std::wstring& target) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    // The export exists only under Wine, so on Windows unixName is null and this route reports
    // failure.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return false;
    // The Unix names come back on the process heap and are freed there.
    const auto release = [](char* text) { HeapFree(GetProcessHeap(), 0, text); };
    const std::unique_ptr<char, decltype(release)> unixTarget(unixName(FullPath(target).c_str()), release);
    const std::unique_ptr<char, decltype(release)> unixLink(unixName(FullPath(link).c_str()), release);
    if (!unixTarget || !unixLink) return false;

    const bool standIn = GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (standIn) {
        const std::unique_ptr<void, HandleCloser> file(CreateFileW(
            target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) return false;
    }
    std::string command = std::string("ln -s \"") + unixTarget.get() + "\" \"" + unixLink.get() + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    bool made = CreateProcessA("Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process) != 0;
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    // Polls every 50 ms, up to 200 times, for the link to appear; made turns false when it never
    // does.
    constexpr int kTries = 200;  // 10 s
    made = made && [&link] {
        for (int i = 0; i < kTries; ++i) {
            if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
            Sleep(50);
        }
        return false;
    }();
    if (standIn) DeleteFileW(target.c_str());
    return made;
}

}  // namespace

std::string MakeLink(const std::string& link, const std::string& target, bool isFolder) {
    // One trailing backslash is dropped, so that a path such as folder / "x\\" names the entry
    // itself.
    const std::wstring wideLink = Wide(link.back() == '\\' ? link.substr(0, link.size() - 1) : link);
    const std::wstring wideTarget = Wide(target);
    // A junction is tried only for a folder, so a file link goes straight to the symbolic link
    // attempts.
    if (isFolder && MakeJunction(wideLink, wideTarget)) return "junction";
    if (MakeSymbolicLink(wideLink, wideTarget, isFolder)) return "symbolic link";
    if (MakeUnixLink(wideLink, wideTarget)) return "Unix symbolic link";
    return "";
}

}  // namespace vu::test
