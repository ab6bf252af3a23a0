/*
 * Implements File on Win32 with the handle stored as an integer, -1 meaning closed. TryOpen hands
 * readers straight to CreateFileA but sends writers through TryOpenBelow. TryOpenBelow resolves
 * the path below a root, opens its parent folder, opens or creates the leaf there, and checks that
 * the file opened is the one in place. The Try functions return failures as OS codes in the out
 * parameter. The other methods throw SystemError naming the path.
 */
#include "platform/file.h"

#include <windows.h>

#include <utility>

#include "platform/system_error.h"
#include "platform/win32/folder_walk.h"

namespace vu::platform {
namespace {

HANDLE AsHandle(File::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

DWORD AccessFlags(FileAccess access) {
    switch (access) {
        case FileAccess::Read: return GENERIC_READ;
        case FileAccess::Write: return GENERIC_WRITE;
        case FileAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
    }
    return 0;
}

DWORD ShareFlags(FileShare share) {
    switch (share) {
        case FileShare::None: return 0;
        case FileShare::Read: return FILE_SHARE_READ;
        case FileShare::ReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
    return 0;
}

DWORD CreationFlags(FileCreation creation) {
    switch (creation) {
        case FileCreation::OpenExisting: return OPEN_EXISTING;
        case FileCreation::OpenAlways: return OPEN_ALWAYS;
        case FileCreation::CreateAlways: return CREATE_ALWAYS;
    }
    return OPEN_EXISTING;
}

// Opens the file in the checked folder without following a reparse point. A file that has to be
// made is made only where no entry exists: a dangling Unix link (which Wine would follow to
// create its target) is an entry, so it fails.
win32::FileHandle OpenInFolder(const win32::ParentFolder& parent, FileAccess access,
                               FileShare share, FileCreation creation) {
    const std::wstring path = parent.LeafPath();
    win32::FileHandle file =
        win32::OpenEntry(path, AccessFlags(access), ShareFlags(share), OPEN_EXISTING);
    // Only ERROR_FILE_NOT_FOUND, with a mode that may create, goes on to create; any other failure
    // is returned with its last error intact.
    if (file || creation == FileCreation::OpenExisting || GetLastError() != ERROR_FILE_NOT_FOUND)
        return file;
    // CREATE_NEW fails rather than opening an entry that appeared since the first attempt;
    // CreateAlways is emptied later, in TryOpenBelow.
    return win32::OpenEntry(path, AccessFlags(access), ShareFlags(share), CREATE_NEW);
}

}  // namespace

std::optional<File> File::TryOpenBelow(const std::string& root, const std::string& path,
                                       FileAccess access, FileShare share,
                                       FileCreation creation, std::uint32_t& error) {
    // Stores GetLastError at the failure point, so each failure path reports its own code before
    // anything can change it.
    const auto fail = [&error] {
        error = GetLastError();
        return std::nullopt;
    };
    const auto relative = win32::RelativeBelow(root, path);
    if (!relative) return fail();
    const auto parent = win32::OpenParentBelow(root, *relative, false);
    if (!parent) return fail();
    win32::FileHandle file = OpenInFolder(*parent, access, share, creation);
    if (!file) return fail();
    // The checked name may have led elsewhere all the same (a link Wine follows silently):
    // nothing has been written yet, and nothing will be.
    if (!parent->HoldsInPlace(file.Get())) {
        // Sets the code OsErrorCode gives for a link on the path, so that fail reports it.
        SetLastError(OsErrorCode(OsError::LinkOnPath));
        return fail();
    }
    // The file was opened rather than replaced, so CreateAlways empties it here, at the fresh
    // handle's position 0, and only after the in-place check.
    if (creation == FileCreation::CreateAlways && !SetEndOfFile(file.Get())) return fail();
    error = 0;
    // Ownership passes from the FileHandle to the File.
    return File(reinterpret_cast<Handle>(file.Release()), path);
}

std::optional<File> File::TryOpen(const std::string& path, FileAccess access, FileShare share,
                                  FileCreation creation, std::uint32_t& error) {
    // A writer goes through no link at the file's own name: its folder is the trusted root.
    if (access != FileAccess::Read)
        return TryOpenBelow(path.substr(0, win32::NameStart(path)), path, access, share, creation, error);
    // Readers open the path directly, with links followed.
    const HANDLE handle = CreateFileA(path.c_str(), AccessFlags(access), ShareFlags(share), nullptr,
                                      CreationFlags(creation), FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return std::nullopt;
    }
    error = 0;
    return File(reinterpret_cast<Handle>(handle), path);
}

void File::Release() noexcept {
    // Closes without checking the result, unlike Close; setting -1 first makes a second call do
    // nothing.
    if (handle_ != -1) CloseHandle(AsHandle(std::exchange(handle_, -1)));
}

std::int64_t File::Size() {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(AsHandle(handle_), &size)) ThrowLastError("Cannot read the size of " + path_);
    return size.QuadPart;
}

std::int64_t File::Position() {
    // Moving by zero from the current position returns that position.
    LARGE_INTEGER zero{};
    LARGE_INTEGER position;
    if (!SetFilePointerEx(AsHandle(handle_), zero, &position, FILE_CURRENT))
        ThrowLastError("Cannot read the position in " + path_);
    return position.QuadPart;
}

void File::Seek(std::int64_t position) {
    LARGE_INTEGER target;
    target.QuadPart = position;
    if (!SetFilePointerEx(AsHandle(handle_), target, nullptr, FILE_BEGIN))
        ThrowLastError("Cannot seek in " + path_);
}

void File::SeekToEnd() {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(AsHandle(handle_), zero, nullptr, FILE_END))
        ThrowLastError("Cannot seek in " + path_);
}

void File::Truncate(std::int64_t size) {
    // Leaves the file pointer at size; a size beyond the end extends the file.
    Seek(size);
    if (!SetEndOfFile(AsHandle(handle_))) ThrowLastError("Cannot truncate " + path_);
}

std::size_t File::Read(void* buffer, std::size_t count) {
    DWORD done = 0;
    if (!ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(count), &done, nullptr))
        ThrowLastError("Cannot read " + path_);
    // Fewer bytes than count at the end of the file, 0 once there.
    return done;
}

void File::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD done = 0;
        if (!WriteFile(AsHandle(handle_), bytes, static_cast<DWORD>(count), &done, nullptr))
            ThrowLastError("Cannot write " + path_);
        // WriteFile may write only part of the buffer; the loop goes on from there until all count
        // bytes are written.
        bytes += done;
        count -= done;
    }
}

void File::Sync() {
    if (!FlushFileBuffers(AsHandle(handle_))) ThrowLastError("Cannot flush " + path_);
}

void File::Close() {
    if (handle_ == -1) return;
    // The handle is marked closed before CloseHandle, so a failed close is never tried again.
    if (!CloseHandle(AsHandle(std::exchange(handle_, -1)))) ThrowLastError("Cannot close " + path_);
}

}  // namespace vu::platform
