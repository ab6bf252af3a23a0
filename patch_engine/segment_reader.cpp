/*
 * Serves COPY reads from one cached block of up to 1 MiB, refilled at the requested offset on a
 * miss, and sends ranges of a block or more straight into the caller's buffer. Near the end of the
 * file the block holds fewer bytes than its size, and blockLength_ records how many. Each refill
 * and each direct read seeks first, since other code moves the stream's position.
 */
#include "segment_reader.h"

#include <algorithm>
#include <cstring>

#include "patch_failure.h"

namespace vekpatch {

void SegmentReader::Read(std::uint64_t offset, std::span<std::uint8_t> out) {
    while (!out.empty()) {
        // A hit copies what the block holds; any remainder loops round and misses, refilling at
        // the new offset.
        if (offset >= blockStart_ && offset < blockStart_ + blockLength_) {
            const std::size_t at = static_cast<std::size_t>(offset - blockStart_);
            const std::size_t count = std::min(out.size(), blockLength_ - at);
            std::memcpy(out.data(), block_.data() + at, count);
            out = out.subspan(count);
            offset += count;
            continue;
        }
        if (out.size() >= kBlockSize) {  // large ranges go straight to their destination
            ReadExactly(offset, out);
            return;
        }
        block_.resize(kBlockSize);
        file_.Seek(static_cast<std::int64_t>(offset));
        std::size_t filled = 0;
        while (filled < block_.size()) {
            const std::size_t got = file_.Read(block_.data() + filled, block_.size() - filled);
            // A short read near the end of the file ends the fill, and the block keeps what there
            // was.
            if (got == 0) break;
            filled += got;
        }
        // An offset at or past the end of the file yields no bytes.
        if (filled == 0) Fail(VEKPATCH_IO_FAILED);
        blockStart_ = offset;
        blockLength_ = filled;
    }
}

void SegmentReader::ReadExactly(std::uint64_t offset, std::span<std::uint8_t> out) {
    file_.Seek(static_cast<std::int64_t>(offset));
    while (!out.empty()) {
        const std::size_t got = file_.Read(out.data(), out.size());
        // A zero read before out is full means the file ended inside the range.
        if (got == 0) Fail(VEKPATCH_IO_FAILED);
        out = out.subspan(got);
    }
}

}  // namespace vekpatch
