/*
 * Buffers the patch stream 64 KiB at a time while position_ counts bytes consumed across refills,
 * so Remaining can be checked against lengths from the headers. Every read passes through AtEnd,
 * which refills only once the buffer is used up; a refill that returns no bytes ends the patch,
 * and any further read fails as truncated.
 */
#include "patch_reader.h"

#include <algorithm>
#include <cstring>

#include "patch_failure.h"
#include "vcdiff_integer.h"

namespace vekpatch {

PatchReader::PatchReader(vu::platform::Stream& file)
    : file_(file), size_(static_cast<std::uint64_t>(file.Size())) {
    // Starting at offset 0 keeps position_ equal to the file offset.
    file_.Seek(0);
}

bool PatchReader::AtEnd() { return next_ == buffer_.size() && !Refill(); }

bool PatchReader::Refill() {
    buffer_.resize(kBufferSize);
    const std::size_t got = file_.Read(buffer_.data(), buffer_.size());
    // Shrinking to the bytes received keeps buffer_.size() equal to the valid bytes.
    buffer_.resize(got);
    next_ = 0;
    return got != 0;
}

std::uint8_t PatchReader::Byte() {
    if (AtEnd()) Fail(VEKPATCH_PATCH_TRUNCATED);
    ++position_;
    return buffer_[next_++];
}

std::uint64_t PatchReader::Integer() {
    return DecodeInteger([this] { return Byte(); });
}

void PatchReader::Read(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        if (AtEnd()) Fail(VEKPATCH_PATCH_TRUNCATED);
        const std::size_t count = std::min(out.size(), buffer_.size() - next_);
        std::memcpy(out.data(), buffer_.data() + next_, count);
        next_ += count;
        position_ += count;
        out = out.subspan(count);
    }
}

void PatchReader::Skip(std::uint64_t count) {
    // Checked against the file size first, so an oversized length fails at once instead of reading
    // to the end.
    if (count > Remaining()) Fail(VEKPATCH_PATCH_TRUNCATED);
    while (count > 0) {
        if (AtEnd()) Fail(VEKPATCH_PATCH_TRUNCATED);
        const std::size_t step =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - next_));
        next_ += step;
        position_ += step;
        count -= step;
    }
}

}  // namespace vekpatch
