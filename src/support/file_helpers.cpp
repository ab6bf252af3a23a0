/*
 * File operations for replacing files: sizing, clearing the read-only attribute, swapping a new
 * file in while the old one is kept aside until the move succeeds, backing up files within a size
 * range, and copying into place through a scratch file that is renamed over the target only once
 * fully written.
 */
#include "support/file_helpers.h"

#include <exception>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system_error.h"

namespace vu {

// Returns -1 both when the file cannot be opened and when its size cannot be read.
std::int64_t FileSizeOf(const std::string& path) {
    std::uint32_t error = 0;
    auto file = platform::File::TryOpen(path, platform::FileAccess::Read, platform::FileShare::ReadWrite,
                                        platform::FileCreation::OpenExisting, error);
    if (!file) return -1;
    try {
        return file->Size();
    } catch (const std::exception&) {
        return -1;
    }
}

void ClearReadOnly(const std::string& path) {
    const auto attributes = platform::ReadAttributes(path);
    if (!attributes || (*attributes & platform::kAttributeReadOnly) == 0) return;
    platform::WriteAttributes(path, *attributes & ~platform::kAttributeReadOnly);
}

// Returns 0 when source is missing, -3 when the old target can be neither renamed to the backup
// nor removed, -1 when the final rename fails, and 1 on success.
std::int32_t MoveFileOver(const std::string& source, const std::string& target) {
    const std::string backup = target + ".bak";
    if (!platform::FileExists(source)) return 0;
    ClearReadOnly(source);
    if (platform::FileExists(backup)) {
        ClearReadOnly(backup);
        platform::RemoveFile(backup);
    }
    ClearReadOnly(target);
    bool movedAside = false;
    if (platform::FileExists(target)) {
        movedAside = platform::RenameFile(target, backup);
        if (!movedAside && !platform::RemoveFile(target)) return -3;
    }
    if (!platform::RenameFile(source, target)) {
        // Put the old content back under its own name rather than leave it as a stray backup.
        if (movedAside) platform::RenameFile(backup, target);
        return -1;
    }
    // The backup is kept only while the swap can still fail.
    platform::RemoveFile(backup);
    return 1;
}

bool BackupIfInSizeRange(const std::string& path, std::int64_t lowerBound, std::int64_t upperBound) {
    if (!platform::FileExists(path)) return false;
    const std::int64_t size = FileSizeOf(path);
    // Both bounds are exclusive: with bounds 0 and 100, sizes 0 and 100 are refused and 50 is
    // copied.
    if (size < 0 || size <= lowerBound || size >= upperBound) return false;
    const std::string backup = path + kBackupSuffix;
    ClearReadOnly(backup);
    ClearReadOnly(path);
    platform::CopyFileTo(path, backup, true);
    return true;
}

namespace {

constexpr std::size_t kCopyBufferSize = 1 << 20;

void CopyStream(platform::Stream& from, platform::Stream& to) {
    std::vector<char> buffer(kCopyBufferSize);
    for (std::size_t count; (count = from.Read(buffer.data(), buffer.size())) != 0;) {
        to.Write(buffer.data(), count);
    }
}

}  // namespace

// Returns 0 on success, else a system error code; the target is touched only by the final rename,
// so a failed copy leaves it as it was.
std::uint32_t CopyFileIntoPlace(const std::string& root, const std::string& source,
                                const std::string& target) {
    if (!platform::ReachedWithoutLinks(root, target)) {
        return platform::OsErrorCode(platform::OsError::LinkOnPath);
    }
    const std::string scratch = target + kPlacingExtension;
    try {
        platform::File from = platform::File::Open(source, platform::FileAccess::Read,
                                                   platform::FileShare::Read,
                                                   platform::FileCreation::OpenExisting);
        ClearReadOnly(scratch);
        platform::File to = platform::File::OpenBelow(root, scratch, platform::FileAccess::Write,
                                                      platform::FileShare::None,
                                                      platform::FileCreation::CreateAlways);
        CopyStream(from, to);
        // Closed inside the try so that a failure to close is handled like a failed write.
        to.Close();
    } catch (const platform::SystemError& error) {
        platform::RemoveFileBelow(root, scratch);
        return error.Code();
    }
    if (!platform::RenameOver(scratch, target)) {
        const std::uint32_t code = platform::LastErrorCode();
        platform::RemoveFileBelow(root, scratch);
        return code;
    }
    return 0;
}

}  // namespace vu
