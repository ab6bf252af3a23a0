#pragma once
// VCDIFF integers: base-128 digits, most significant first, each digit but the last with its
// high bit set.

#include <cstdint>

#include "patch_failure.h"

namespace vekpatch {

// Reads one integer, taking its bytes from nextByte(). A value beyond 64 bits is damage.
template <typename NextByte>
std::uint64_t DecodeInteger(NextByte&& nextByte) {
    std::uint64_t value = 0;
    while (true) {
        const std::uint8_t digit = nextByte();
        if ((value >> 57) != 0) Fail(VEKPATCH_PATCH_DAMAGED);
        value = (value << 7) | (digit & 0x7Fu);
        if ((digit & 0x80u) == 0) return value;
    }
}

}  // namespace vekpatch
