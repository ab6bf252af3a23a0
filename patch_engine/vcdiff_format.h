#pragma once
// The framing of a VCDIFF patch: the file header, then windows, each with its header followed
// by its data, instruction and address sections.

#include <cstdint>
#include <optional>

#include "patch_limits.h"
#include "patch_reader.h"

namespace vekpatch {

// Reads and checks the file header. A patch that needs a secondary decompressor or brings its
// own code table is refused; an application header is skipped.
void ReadFileHeader(PatchReader& reader);

enum class SegmentFile { None, Source, Target };

struct WindowHeader {
    SegmentFile segmentFile = SegmentFile::None;  // which file COPY instructions may read
    std::uint64_t segmentLength = 0;
    std::uint64_t segmentPosition = 0;
    std::uint64_t targetLength = 0;
    std::uint64_t dataLength = 0;
    std::uint64_t instructionsLength = 0;
    std::uint64_t addressesLength = 0;
    std::optional<std::uint32_t> checksum;  // Adler-32 of the target window, when stored

    std::uint64_t SectionsLength() const { return dataLength + instructionsLength + addressesLength; }
};

// Reads the header of the next window, leaving the reader at its data section. Checks that
// the lengths agree with each other, that the sections are in the file and that the target
// window stays within the limits.
WindowHeader ReadWindowHeader(PatchReader& reader, const PatchLimits& limits);

}  // namespace vekpatch
