#pragma once
// The COPY address cache of a window: four "near" slots of recent addresses and 3 x 256 "same"
// slots keyed by address. It starts empty in every window.

#include <array>
#include <cstdint>

namespace vekpatch {

class SectionCursor;

class AddressCache {
public:
    // Decodes the address of a COPY in the given mode, reading its encoding from the address
    // section, and remembers it. `here` is the current position in the window's address space
    // (source segment length + bytes decoded so far); an address at or beyond it is damage.
    std::uint64_t Decode(std::uint64_t here, std::uint8_t mode, SectionCursor& addresses);

private:
    static constexpr std::size_t kNearSlots = 4;
    static constexpr std::size_t kSameSlots = 3 * 256;

    void Remember(std::uint64_t address);

    std::array<std::uint64_t, kNearSlots> near_{};
    std::size_t nextNear_ = 0;
    std::array<std::uint64_t, kSameSlots> same_{};
};

}  // namespace vekpatch
