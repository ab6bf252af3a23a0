#include "adler32.h"

#include <algorithm>

namespace vekpatch {
namespace {

constexpr std::uint32_t kModulus = 65521;
// The most bytes whose sums cannot overflow 32 bits before they are reduced.
constexpr std::size_t kChunk = 5552;

}  // namespace

std::uint32_t Adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t low = 1;
    std::uint32_t high = 0;
    while (!bytes.empty()) {
        const std::size_t count = std::min(bytes.size(), kChunk);
        for (const std::uint8_t byte : bytes.first(count)) {
            low += byte;
            high += low;
        }
        low %= kModulus;
        high %= kModulus;
        bytes = bytes.subspan(count);
    }
    return (high << 16) | low;
}

}  // namespace vekpatch
