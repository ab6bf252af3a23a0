/*
 * Applies a patch by opening the patch and the source, decoding window after window into a
 * temporary file beside the source, syncing it and renaming it over the source. Engine failures
 * travel as PatchFailure and system errors as SystemError, and ApplyPatch turns both into result
 * codes at the top. On any such path TemporaryTarget's destructor deletes the partial file unless
 * the rename succeeded. Each window is decoded in memory and written at offset written, and a
 * later window's COPY can read earlier output back through a second SegmentReader on the output
 * file.
 */
#include "patch_application.h"

#include <optional>
#include <utility>
#include <vector>

#include "adler32.h"
#include "patch_failure.h"
#include "patch_reader.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/system_error.h"
#include "segment_reader.h"
#include "vcdiff_format.h"
#include "window_decoder.h"

namespace vekpatch {
namespace {

using vu::platform::File;
using vu::platform::FileAccess;
using vu::platform::FileCreation;
using vu::platform::FileShare;

File OpenForReading(const std::string& path, VekPatchResult whenMissing) {
    std::uint32_t error = 0;
    std::optional<File> file =
        File::TryOpen(path, FileAccess::Read, FileShare::Read, FileCreation::OpenExisting, error);
    // A file that exists but cannot be opened is an I/O failure; only a missing one gets the
    // caller's code.
    if (!file) Fail(vu::platform::FileExists(path) ? VEKPATCH_IO_FAILED : whenMissing);
    return std::move(*file);
}

// The temporary file is removed when the patch fails: kept only once renamed into place.
class TemporaryTarget {
public:
    explicit TemporaryTarget(std::string path) : path_(std::move(path)) {}
    // Runs after the output file has closed, on success and failure alike.
    ~TemporaryTarget() {
        if (!renamed_) vu::platform::RemoveFile(path_);
    }
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    const std::string& Path() const { return path_; }
    void RenameOver(const std::string& destination) {
        // renamed_ is set only after success, so a failed rename still removes the temporary.
        if (!vu::platform::RenameOver(path_, destination)) Fail(VEKPATCH_IO_FAILED);
        renamed_ = true;
    }

private:
    std::string path_;
    bool renamed_ = false;
};

// Where a window's COPY instructions read: the source file, or the target written so far.
SourceSegment SegmentOf(const WindowHeader& header, std::uint64_t sourceSize, SegmentReader& source,
                        std::uint64_t written, SegmentReader& target) {
    if (header.segmentFile == SegmentFile::None) return {};
    const bool fromSource = header.segmentFile == SegmentFile::Source;
    const std::uint64_t available = fromSource ? sourceSize : written;
    // The second test subtracts instead of adding, so it cannot overflow: position 100 and length
    // 50 against 120 available bytes fails because 50 exceeds 20.
    if (header.segmentPosition > available || header.segmentLength > available - header.segmentPosition)
        Fail(VEKPATCH_PATCH_DAMAGED);
    return {fromSource ? &source : &target, header.segmentPosition, header.segmentLength};
}

void DecodeWindows(PatchReader& patch, File& source, File& output, const PatchLimits& limits) {
    const auto sourceSize = static_cast<std::uint64_t>(source.Size());
    SegmentReader sourceSegments(source);
    SegmentReader targetSegments(output);
    std::vector<std::uint8_t> sections;
    std::vector<std::uint8_t> target;
    std::uint64_t written = 0;
    while (!patch.AtEnd()) {
        const WindowHeader header = ReadWindowHeader(patch, limits);
        // written is tested first so the subtraction cannot wrap.
        if (written > limits.maxTargetSize || header.targetLength > limits.maxTargetSize - written)
            Fail(VEKPATCH_TARGET_TOO_LARGE);
        const SourceSegment segment = SegmentOf(header, sourceSize, sourceSegments, written, targetSegments);

        // ReadWindowHeader has already checked this sum for overflow.
        sections.resize(static_cast<std::size_t>(header.SectionsLength()));
        patch.Read(sections);
        const std::span<const std::uint8_t> all(sections);
        // The sections lie in the order data, instructions, addresses, and their lengths add up to
        // the buffer's size, so last() starts exactly after the instructions.
        const WindowSections parts{
            all.first(static_cast<std::size_t>(header.dataLength)),
            all.subspan(static_cast<std::size_t>(header.dataLength),
                        static_cast<std::size_t>(header.instructionsLength)),
            all.last(static_cast<std::size_t>(header.addressesLength))};

        target.resize(static_cast<std::size_t>(header.targetLength));
        DecodeWindow(parts, segment, target);
        if (header.checksum && *header.checksum != Adler32(target)) Fail(VEKPATCH_CHECKSUM_MISMATCH);

        // The seek is needed because targetSegments moves the same file's position when a COPY
        // reads earlier output.
        output.Seek(static_cast<std::int64_t>(written));
        output.Write(target.data(), target.size());
        written += target.size();
    }
}

void ApplyOrRaise(const std::string& sourcePath, const std::string& patchPath, const PatchLimits& limits) {
    // Checked before the patch is opened, so a missing source reports SOURCE_MISSING even when the
    // patch is also missing.
    if (!vu::platform::FileExists(sourcePath)) Fail(VEKPATCH_SOURCE_MISSING);
    File patchFile = OpenForReading(patchPath, VEKPATCH_PATCH_UNREADABLE);
    // Declared outside the block so that output is closed before the destructor removes the file
    // on failure.
    TemporaryTarget temporary(TemporaryTargetPath(sourcePath));
    {
        File source = OpenForReading(sourcePath, VEKPATCH_SOURCE_MISSING);
        // CreateAlways truncates any temporary file left from an earlier run.
        File output = File::Open(temporary.Path(), FileAccess::ReadWrite, FileShare::None,
                                 FileCreation::CreateAlways);
        PatchReader reader(patchFile);
        ReadFileHeader(reader);
        DecodeWindows(reader, source, output, limits);
        // On the disk before it replaces the source, so that a crash leaves the old file or
        // the whole new one.
        output.Sync();
        output.Close();
    }  // the source is closed before it is replaced
    temporary.RenameOver(sourcePath);
}

}  // namespace

std::string TemporaryTargetPath(const std::string& source) { return source + ".vekpatch-tmp"; }

// The catch order sends engine results through unchanged, maps system errors to an I/O failure and
// everything else to an internal error, so no exception crosses the C export.
std::int32_t ApplyPatch(const std::string& source, const std::string& patch,
                        const PatchLimits& limits) noexcept {
    try {
        ApplyOrRaise(source, patch, limits);
        return VEKPATCH_OK;
    } catch (const PatchFailure& failure) {
        return failure.result;
    } catch (const vu::platform::SystemError&) {
        return VEKPATCH_IO_FAILED;
    } catch (...) {
        return VEKPATCH_INTERNAL_ERROR;
    }
}

}  // namespace vekpatch
