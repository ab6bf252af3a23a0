/*
 * Implements File on POSIX descriptors. TryOpen and TryOpenBelow turn Windows-style access and
 * creation choices into open flags and refuse folders. They report errno through the error
 * out-parameter instead of throwing. The other methods throw through ThrowLastError with the
 * file's path in the message. The share mode is accepted but not used. Release closes quietly,
 * while Close reports a failing close.
 */
#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/path_mapping.h"
#include "platform/posix/folder_walk.h"
#include "platform/system_error.h"

namespace vu::platform {
namespace {

// Writers never follow a link at the file's own name.
int OpenFlags(FileAccess access, FileCreation creation) {
    // O_CLOEXEC keeps descriptors out of child processes; readers may follow a link, so a
    // read-only open of a link opens its target.
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::Read: flags |= O_RDONLY; break;
        case FileAccess::Write: flags |= O_WRONLY | O_NOFOLLOW; break;
        case FileAccess::ReadWrite: flags |= O_RDWR | O_NOFOLLOW; break;
    }
    switch (creation) {
        case FileCreation::OpenExisting: break;
        case FileCreation::OpenAlways: flags |= O_CREAT; break;
        // OpenAlways is O_CREAT without O_EXCL, so an existing file is opened as it is;
        // CreateAlways also empties it.
        case FileCreation::CreateAlways: flags |= O_CREAT | O_TRUNC; break;
    }
    return flags;
}

// A descriptor that open returned, refused when it is a folder.
int CheckedFile(int fd) {
    struct stat info {};
    // A failed open (fd < 0) passes through with errno untouched. A folder opens successfully with
    // O_RDONLY, so it is closed here and reported as EISDIR.
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<File> File::TryOpen(const std::string& path, FileAccess access, FileShare /*share*/,
                                  FileCreation creation, std::uint32_t& error) {
    // The mode 0644 applies only when the file is created, and the process umask can still narrow
    // it.
    const int fd = CheckedFile(::open(NativePath(path).c_str(), OpenFlags(access, creation), 0644));
    if (fd < 0) {
        error = static_cast<std::uint32_t>(errno);
        return std::nullopt;
    }
    error = 0;
    return File(fd, path);
}

std::optional<File> File::TryOpenBelow(const std::string& root, const std::string& path,
                                       FileAccess access, FileShare /*share*/,
                                       FileCreation creation, std::uint32_t& error) {
    const auto parent = posix::OpenParentBelow(root, path, false);
    // O_NOFOLLOW is added for every access here, readers included, so a link as the last component
    // fails; the folders above were already walked without links.
    const int fd = parent ? CheckedFile(::openat(parent->folder.Get(), parent->leaf.c_str(),
                                                 OpenFlags(access, creation) | O_NOFOLLOW, 0644))
                          : -1;
    // When the parent walk failed, fd is -1 and errno is still what OpenParentBelow set.
    if (fd < 0) {
        error = static_cast<std::uint32_t>(errno);
        return std::nullopt;
    }
    error = 0;
    return File(fd, path);
}

void File::Release() noexcept {
    // exchange sets handle_ to -1 before close runs, so a second Release does nothing.
    if (handle_ != -1) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

std::int64_t File::Size() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) ThrowLastError("Cannot read the size of " + path_);
    return info.st_size;
}

std::int64_t File::Position() {
    const off_t position = ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
    if (position < 0) ThrowLastError("Cannot read the position in " + path_);
    return position;
}

void File::Seek(std::int64_t position) {
    if (::lseek(static_cast<int>(handle_), position, SEEK_SET) < 0) ThrowLastError("Cannot seek in " + path_);
}

void File::SeekToEnd() {
    if (::lseek(static_cast<int>(handle_), 0, SEEK_END) < 0) ThrowLastError("Cannot seek in " + path_);
}

void File::Truncate(std::int64_t size) {
    if (::ftruncate(static_cast<int>(handle_), size) != 0) ThrowLastError("Cannot truncate " + path_);
    // After truncating, the position moves to the new end: Truncate(10) on a 100-byte file leaves
    // Position() at 10.
    Seek(size);
}

std::size_t File::Read(void* buffer, std::size_t count) {
    for (;;) {
        const ssize_t done = ::read(static_cast<int>(handle_), buffer, count);
        // A short count is returned as it is, and 0 means end of file; EINTR retries the read.
        if (done >= 0) return static_cast<std::size_t>(done);
        if (errno != EINTR) ThrowLastError("Cannot read " + path_);
    }
}

void File::Write(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const char*>(buffer);
    // write may take fewer bytes than asked, so the loop advances until all count bytes are
    // written or an error other than EINTR throws.
    while (count > 0) {
        const ssize_t done = ::write(static_cast<int>(handle_), bytes, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            ThrowLastError("Cannot write " + path_);
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
}

void File::Sync() {
    if (::fsync(static_cast<int>(handle_)) != 0) ThrowLastError("Cannot flush " + path_);
}

void File::Close() {
    if (handle_ == -1) return;
    // handle_ is already -1 when close runs, so even when close fails and throws, Release will not
    // close the descriptor again.
    if (::close(static_cast<int>(std::exchange(handle_, -1))) != 0) ThrowLastError("Cannot close " + path_);
}

}  // namespace vu::platform
