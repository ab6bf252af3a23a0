#pragma once
// Reads byte ranges of a file that COPY instructions take from: the source file, or the patched
// file written so far. Only the ranges asked for are read, by seeking, through one cached block,
// so a large file costs no more memory than a small one.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/stream.h"

namespace vekpatch {

class SegmentReader {
public:
    explicit SegmentReader(vu::platform::Stream& file) : file_(file) {}

    // Fills `out` with the file's bytes from `offset`; the range must lie inside the file
    // (a file that ends early is an I/O failure).
    void Read(std::uint64_t offset, std::span<std::uint8_t> out);

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    void ReadExactly(std::uint64_t offset, std::span<std::uint8_t> out);

    vu::platform::Stream& file_;
    std::vector<std::uint8_t> block_;
    std::uint64_t blockStart_ = 0;
    std::size_t blockLength_ = 0;  // bytes of block_ that hold the file's content
};

}  // namespace vekpatch
