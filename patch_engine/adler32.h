#pragma once
// Adler-32 (RFC 1950), the checksum an encoder may store for each target window.

#include <cstdint>
#include <span>

namespace vekpatch {

std::uint32_t Adler32(std::span<const std::uint8_t> bytes);

}  // namespace vekpatch
