#pragma once
// Decoding one window: runs its instructions over its data and address sections and fills its
// target window.

#include <cstdint>
#include <span>

#include "segment_reader.h"

namespace vekpatch {

struct WindowSections {
    std::span<const std::uint8_t> data;
    std::span<const std::uint8_t> instructions;
    std::span<const std::uint8_t> addresses;
};

// The window's source segment: `length` bytes of `reader`'s file from `position`. A window
// without a segment has length 0 and no reader.
struct SourceSegment {
    SegmentReader* reader = nullptr;
    std::uint64_t position = 0;
    std::uint64_t length = 0;
};

// Fills `target` completely. An instruction that reaches outside the target window, the
// sections or the segment, instructions that do not fill the window exactly, or sections left
// with unread bytes are damage.
void DecodeWindow(const WindowSections& sections, const SourceSegment& segment,
                  std::span<std::uint8_t> target);

}  // namespace vekpatch
