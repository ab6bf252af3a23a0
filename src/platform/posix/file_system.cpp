/*
 * Maps Windows-style file system calls onto POSIX. Attributes are derived from lstat modes, and
 * renames, copies and removals go through NativePath. The *Below functions work through
 * OpenParentBelow, so they act on entries inside a root without following links. Most functions
 * report failure as false or none with errno set instead of throwing. StampOf gives a file's size,
 * its modification time and an identity built from device and inode.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/path_mapping.h"
#include "platform/posix/folder_walk.h"

namespace vu::platform {
namespace {

struct DirCloser {
    // Used by unique_ptr in ListFolder so that the directory stream is closed on every return.
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// Windows-style attributes from a file's own status: folders carry the folder bit, files the
// archive bit, and a missing owner write permission is the read-only bit.
std::uint32_t AttributesFrom(const std::string& native, const struct stat& own) {
    std::uint32_t attributes = 0;
    // A link takes its folder bit from its target: a link to a folder gets both the link and
    // folder bits, and a dangling link gets link and archive.
    if (S_ISLNK(own.st_mode)) {
        attributes |= kAttributeLink;
        struct stat target {};
        if (::stat(native.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= kAttributeFolder;
    } else if (S_ISDIR(own.st_mode)) {
        attributes |= kAttributeFolder;
    }
    if ((attributes & kAttributeFolder) == 0) attributes |= kAttributeArchive;
    // Links never get the read-only bit, because the permission bits of a link itself are not used
    // on Linux.
    if ((own.st_mode & S_IWUSR) == 0 && !S_ISLNK(own.st_mode)) attributes |= kAttributeReadOnly;
    return attributes;
}

}  // namespace

std::optional<std::uint32_t> ReadAttributes(const std::string& path) {
    const std::string native = NativePath(path);
    struct stat own {};
    // lstat rather than stat, so that a link is described as a link rather than as its target.
    if (::lstat(native.c_str(), &own) != 0) return std::nullopt;
    return AttributesFrom(native, own);
}

bool WriteAttributes(const std::string& path, std::uint32_t attributes) {
    const std::string native = NativePath(path);
    struct stat own {};
    if (::lstat(native.c_str(), &own) != 0) return false;
    // Links are left alone and reported as success, because chmod would change the target.
    if (S_ISLNK(own.st_mode)) return true;
    mode_t mode = own.st_mode & 07777;
    // Setting read-only clears all three write bits, but clearing it restores only the owner's.
    // For example, 0664 made read-only gives 0444, and clearing read-only then gives 0644.
    mode = (attributes & kAttributeReadOnly) != 0 ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    return ::chmod(native.c_str(), mode) == 0;
}

bool RemoveFile(const std::string& path) {
    const std::string native = NativePath(path);
    struct stat own {};
    if (::lstat(native.c_str(), &own) != 0) return false;
    if (S_ISDIR(own.st_mode)) {
        errno = EISDIR;
        // Folders are refused here; RemoveFolder handles them. A link is removed itself, not its
        // target.
        return false;
    }
    return ::unlink(native.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the kernel fail with EEXIST in the same step when the target exists.
    return ::renameat2(AT_FDCWD, NativePath(from).c_str(), AT_FDCWD, NativePath(to).c_str(),
                       RENAME_NOREPLACE) == 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
    // rename replaces an existing target in one step.
    return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool CopyFileTo(const std::string& from, const std::string& to, bool overwrite) {
    // The existence check must come first, because opening the target with CreateAlways would
    // empty an existing file.
    if (!overwrite && ReadAttributes(to)) {
        errno = EEXIST;
        return false;
    }
    std::uint32_t error = 0;
    auto source = File::TryOpen(from, FileAccess::Read, FileShare::Read, FileCreation::OpenExisting, error);
    if (!source) return false;
    auto target = File::TryOpen(to, FileAccess::Write, FileShare::None, FileCreation::CreateAlways, error);
    if (!target) {
        // errno is set from the reported error, so the caller sees why the target could not be
        // opened.
        errno = static_cast<int>(error);
        return false;
    }
    try {
        char buffer[65536];
        // Read returns 0 only at end of file, so short reads just take more turns; a read or write
        // failure throws and becomes false below.
        for (std::size_t count; (count = source->Read(buffer, sizeof buffer)) > 0;) target->Write(buffer, count);
        // Close is called explicitly so that a failing close counts as a failed copy, which the
        // quiet Release in the destructor would not report.
        target->Close();
    } catch (...) {
        return false;
    }
    // The copy keeps the source's permissions, as the system copy keeps attributes: a copied
    // program stays runnable.
    struct stat status {};
    // chmod's result is ignored: the data is already copied, so a permission failure does not fail
    // the copy.
    if (::stat(NativePath(from).c_str(), &status) == 0) {
        ::chmod(NativePath(to).c_str(), status.st_mode & 07777);
    }
    return true;
}

bool MakeFolder(const std::string& path) { return ::mkdir(NativePath(path).c_str(), 0755) == 0; }

bool MakeFolders(const std::string& path) {
    // Separators are found as characters: a two-byte character may end in the backslash's byte.
    const AnsiCharset charset = SystemAnsiCharset();
    std::string folder = path;
    while (folder.size() > 1 && (charset.EndsWith(folder, '\\') || folder.back() == '/')) folder.pop_back();
    // An empty path gives false, and a folder that already exists gives true.
    if (folder.empty() || FolderExists(folder)) return !folder.empty();
    const auto cut = charset.FindLastOf(folder, "\\/");
    // Parents are made first by recursion, and cut > 0 keeps a leading separator from recursing
    // into an empty path. For example "x/y/z" makes "x", then "x/y", then "x/y/z".
    if (cut != std::string::npos && cut > 0 && !MakeFolders(folder.substr(0, cut))) return false;
    // FolderExists after a failed mkdir still accepts a folder that appeared in the meantime.
    return MakeFolder(folder) || FolderExists(folder);
}

bool RemoveFolder(const std::string& path) {
    const std::string native = NativePath(path);
    struct stat own {};
    if (::lstat(native.c_str(), &own) != 0) return false;
    // A link to a folder is removed as the link itself, since rmdir would fail on it.
    if (S_ISLNK(own.st_mode)) return ::unlink(native.c_str()) == 0;
    return ::rmdir(native.c_str()) == 0;
}

bool ReachedWithoutLinks(const std::string& root, const std::string& path) {
    const auto parent = posix::OpenParentBelow(root, path, false);
    // Only a link on the way (ELOOP) or a path outside root or with ".." (EINVAL) counts as not
    // reached. Any other failure, such as a missing folder, still answers true.
    if (!parent) return errno != ELOOP && errno != EINVAL;
    return !posix::IsLinkIn(parent->folder, parent->leaf);
}

bool MakeFoldersBelow(const std::string& root, const std::string& path) {
    const auto parent = posix::OpenParentBelow(root, path, true);
    if (!parent) return false;
    // An empty leaf means the path is root itself, which already exists.
    if (parent->leaf.empty()) return true;
    const char* const leaf = parent->leaf.c_str();
    if (::mkdirat(parent->folder.Get(), leaf, 0755) == 0) return true;
    // On EEXIST the entry is checked without following links: a folder is accepted, a link reports
    // ELOOP and anything else reports ENOTDIR.
    if (errno != EEXIST) return false;
    struct stat own {};
    if (::fstatat(parent->folder.Get(), leaf, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(own.st_mode)) return true;
    errno = S_ISLNK(own.st_mode) ? ELOOP : ENOTDIR;
    return false;
}

bool RemoveFileBelow(const std::string& root, const std::string& path) {
    const auto parent = posix::OpenParentBelow(root, path, false);
    if (!parent) return false;
    const char* const leaf = parent->leaf.c_str();
    struct stat own {};
    if (::fstatat(parent->folder.Get(), leaf, &own, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // Neither a link nor a folder is unlinked here, and errno tells which one was found.
    if (S_ISLNK(own.st_mode) || S_ISDIR(own.st_mode)) {
        errno = S_ISLNK(own.st_mode) ? ELOOP : EISDIR;
        return false;
    }
    return ::unlinkat(parent->folder.Get(), leaf, 0) == 0;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& folder) {
    // An empty folder name lists the current directory.
    std::string native = folder.empty() ? std::string(".") : NativePath(folder);
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(native.c_str()));
    if (!dir) return std::nullopt;
    // A slash is added only when missing, so "/" gives "/name" and not "//name".
    if (native.back() != '/') native += '/';
    std::vector<FolderEntry> entries;
    for (;;) {
        // errno is cleared before each readdir, because a null result means either the end of the
        // stream or an error, and only errno tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return std::nullopt;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat own {};
        // Entries that vanish or cannot be stat'ed between readdir and lstat are skipped rather
        // than failing the whole listing.
        if (::lstat((native + name).c_str(), &own) != 0) continue;
        entries.push_back({name, AttributesFrom(native + name, own)});
    }
    return entries;
}

FileStamp StampOf(const std::string& path) {
    struct stat info {};
    // A file that cannot be stat'ed gives a default-constructed stamp.
    if (::stat(NativePath(path).c_str(), &info) != 0) return {};
    // The modification time is in nanoseconds. The identity shifts the device number 40 bits left
    // and XORs in the inode, so device 3 and inode 5 give 0x30000000005.
    return {info.st_size, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
            (static_cast<std::uint64_t>(info.st_dev) << 40) ^ static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace vu::platform
