#pragma once
// The engine's caps: what a patch may ask for before it is refused as too large. They bound
// memory (one target window and its sections are held at a time) and the size of the result.

#include <cstdint>

namespace vekpatch {

// Largest target window accepted; encoders use 8 MiB windows by default and 16 MiB at most.
constexpr std::uint64_t kMaxWindowSize = std::uint64_t{64} << 20;
// Largest patched file accepted.
constexpr std::uint64_t kMaxTargetSize = std::uint64_t{16} << 30;

struct PatchLimits {
    std::uint64_t maxWindowSize = kMaxWindowSize;
    std::uint64_t maxTargetSize = kMaxTargetSize;
};

}  // namespace vekpatch
