#pragma once
// Reading a patch file front to back through a buffer. Running out of bytes is a truncated
// patch.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/stream.h"

namespace vekpatch {

class PatchReader {
public:
    explicit PatchReader(vu::platform::Stream& file);

    bool AtEnd();
    // Bytes read so far, and bytes the file holds after them.
    std::uint64_t Position() const { return position_; }
    std::uint64_t Remaining() const { return size_ - position_; }

    std::uint8_t Byte();
    std::uint64_t Integer();
    void Read(std::span<std::uint8_t> out);
    void Skip(std::uint64_t count);

private:
    static constexpr std::size_t kBufferSize = std::size_t{64} << 10;

    bool Refill();

    vu::platform::Stream& file_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t next_ = 0;  // next unread byte of buffer_
};

}  // namespace vekpatch
