#pragma once
// Reading one of a window's sections (data, instructions, addresses), held in memory. Reading
// past its end is damage: the window's sections must hold everything its instructions use.

#include <cstdint>
#include <span>

#include "patch_failure.h"
#include "vcdiff_integer.h"

namespace vekpatch {

class SectionCursor {
public:
    explicit SectionCursor(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    bool AtEnd() const { return rest_.empty(); }
    std::uint8_t Byte() {
        if (rest_.empty()) Fail(VEKPATCH_PATCH_DAMAGED);
        const std::uint8_t byte = rest_.front();
        rest_ = rest_.subspan(1);
        return byte;
    }
    std::uint64_t Integer() {
        return DecodeInteger([this] { return Byte(); });
    }
    std::span<const std::uint8_t> Take(std::uint64_t count) {
        if (count > rest_.size()) Fail(VEKPATCH_PATCH_DAMAGED);
        const auto taken = rest_.first(static_cast<std::size_t>(count));
        rest_ = rest_.subspan(static_cast<std::size_t>(count));
        return taken;
    }

private:
    std::span<const std::uint8_t> rest_;
};

}  // namespace vekpatch
