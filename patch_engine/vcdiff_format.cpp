/*
 * Parses the VCDIFF file header and each window header from the PatchReader, refusing features the
 * decoder lacks and cross-checking every length before DecodeWindows allocates or reads the
 * sections. ReadFileHeader must run once before the first ReadWindowHeader, and each
 * ReadWindowHeader leaves the reader at its window's data section. Every check fails through Fail,
 * so a bad field stops the patch with a result code.
 */
#include "vcdiff_format.h"

#include <array>

#include "patch_failure.h"

namespace vekpatch {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {0xD6, 0xC3, 0xC4, 0x00};

// Header indicator bits.
constexpr std::uint8_t kSecondaryCompressor = 0x01;
constexpr std::uint8_t kCodeTable = 0x02;
constexpr std::uint8_t kApplicationHeader = 0x04;

// Window indicator bits; the checksum bit is the common encoder extension.
constexpr std::uint8_t kSourceSegment = 0x01;
constexpr std::uint8_t kTargetSegment = 0x02;
constexpr std::uint8_t kChecksum = 0x04;

// a + b, where a sum beyond 64 bits is damage.
std::uint64_t CheckedSum(std::uint64_t a, std::uint64_t b) {
    if (b > UINT64_MAX - a) Fail(VEKPATCH_PATCH_DAMAGED);
    return a + b;
}

}  // namespace

void ReadFileHeader(PatchReader& reader) {
    for (const std::uint8_t expected : kMagic)
        if (reader.Byte() != expected) Fail(VEKPATCH_PATCH_DAMAGED);
    const std::uint8_t indicator = reader.Byte();
    // An indicator bit outside the three known ones is damage.
    if ((indicator & ~(kSecondaryCompressor | kCodeTable | kApplicationHeader)) != 0)
        Fail(VEKPATCH_PATCH_DAMAGED);
    if ((indicator & kSecondaryCompressor) != 0) Fail(VEKPATCH_SECONDARY_COMPRESSION);
    if ((indicator & kCodeTable) != 0) Fail(VEKPATCH_CODE_TABLE);
    // The application header's length comes first, then that many bytes, which are skipped unread.
    if ((indicator & kApplicationHeader) != 0) reader.Skip(reader.Integer());
}

WindowHeader ReadWindowHeader(PatchReader& reader, const PatchLimits& limits) {
    WindowHeader header;
    const std::uint8_t indicator = reader.Byte();
    if ((indicator & ~(kSourceSegment | kTargetSegment | kChecksum)) != 0) Fail(VEKPATCH_PATCH_DAMAGED);
    const std::uint8_t segmentBits = indicator & (kSourceSegment | kTargetSegment);
    // A window may take COPY bytes from the source or from the target, not both.
    if (segmentBits == (kSourceSegment | kTargetSegment)) Fail(VEKPATCH_PATCH_DAMAGED);
    if (segmentBits != 0) {
        header.segmentFile = segmentBits == kSourceSegment ? SegmentFile::Source : SegmentFile::Target;
        header.segmentLength = reader.Integer();
        header.segmentPosition = reader.Integer();
        // Only the overflow check matters here, so SegmentOf can later add position and length
        // without wrapping.
        CheckedSum(header.segmentLength, header.segmentPosition);
    }

    const std::uint64_t deltaLength = reader.Integer();
    // The delta must fit in the bytes the file still holds.
    if (deltaLength > reader.Remaining()) Fail(VEKPATCH_PATCH_TRUNCATED);
    // Taken after the delta length itself, because the delta length counts the fields from the
    // target length on.
    const std::uint64_t deltaStart = reader.Position();
    header.targetLength = reader.Integer();
    if (header.targetLength > limits.maxWindowSize) Fail(VEKPATCH_TARGET_TOO_LARGE);
    // Compressed sections would need the secondary decompressor the file header did not name.
    if (reader.Byte() != 0) Fail(VEKPATCH_PATCH_DAMAGED);
    header.dataLength = reader.Integer();
    header.instructionsLength = reader.Integer();
    header.addressesLength = reader.Integer();
    if ((indicator & kChecksum) != 0) {
        std::uint32_t checksum = 0;
        // The four checksum bytes are big-endian.
        for (int i = 0; i < 4; ++i) checksum = (checksum << 8) | reader.Byte();
        header.checksum = checksum;
    }
    const std::uint64_t fieldsLength = reader.Position() - deltaStart;
    const std::uint64_t sections =
        CheckedSum(CheckedSum(header.dataLength, header.instructionsLength), header.addressesLength);
    // Delta length 20 with 8 bytes of fields requires the three sections to add up to exactly 12.
    if (fieldsLength > deltaLength || sections != deltaLength - fieldsLength) Fail(VEKPATCH_PATCH_DAMAGED);
    // Every data byte ends up in the target; the other sections cannot sensibly outgrow it much.
    if (header.dataLength > header.targetLength) Fail(VEKPATCH_PATCH_DAMAGED);
    // With the default 64 MiB window, the sections may total at most 256 MiB.
    if (sections > 4 * limits.maxWindowSize) Fail(VEKPATCH_PATCH_DAMAGED);
    return header;
}

}  // namespace vekpatch
