/*
 * Turns the address field of each COPY into an absolute address in the window's
 * source-segment-plus-target space, then records it so later COPYs can name it cheaply. Decode and
 * Remember share near_, nextNear_ and same_, and every decoded address is remembered, so addresses
 * must be decoded in instruction order.
 */
#include "address_cache.h"

#include "patch_failure.h"
#include "section_cursor.h"

namespace vekpatch {
namespace {

constexpr std::uint8_t kSelfMode = 0;
constexpr std::uint8_t kHereMode = 1;
constexpr std::uint8_t kFirstNearMode = 2;
constexpr std::uint8_t kFirstSameMode = 6;

}  // namespace

std::uint64_t AddressCache::Decode(std::uint64_t here, std::uint8_t mode, SectionCursor& addresses) {
    std::uint64_t address = 0;
    if (mode == kSelfMode) {
        address = addresses.Integer();
    } else if (mode == kHereMode) {
        const std::uint64_t back = addresses.Integer();
        // A distance larger than here would wrap below zero.
        if (back > here) Fail(VEKPATCH_PATCH_DAMAGED);
        address = here - back;
    } else if (mode < kFirstSameMode) {
        const std::uint64_t base = near_[mode - kFirstNearMode];
        const std::uint64_t offset = addresses.Integer();
        if (offset > UINT64_MAX - base) Fail(VEKPATCH_PATCH_DAMAGED);
        address = base + offset;
    } else {
        // Modes 6, 7 and 8 pick block 0, 1 or 2, and one address byte picks the slot: mode 7 with
        // byte 5 reads same_[261].
        address = same_[(mode - kFirstSameMode) * 256u + addresses.Byte()];
    }
    if (address >= here) Fail(VEKPATCH_PATCH_DAMAGED);
    Remember(address);
    return address;
}

void AddressCache::Remember(std::uint64_t address) {
    near_[nextNear_] = address;
    // near_ is a ring: slots fill 0, 1, 2, 3, then 0 again.
    nextNear_ = (nextNear_ + 1) % kNearSlots;
    same_[address % kSameSlots] = address;
}

}  // namespace vekpatch
