/*
 * Executes one window's instructions into a target buffer the caller has sized. Run looks up each
 * instruction byte in the default code table and executes its pair; ADD and RUN consume the data
 * section, COPY consumes the address section through an AddressCache that starts empty in each
 * window, and sizes the table leaves as 0 come from the instruction section. written_ advances
 * after every instruction and bounds what later ones may write. The window is accepted only when
 * the target is exactly full and the data and address sections are used up.
 */
#include "window_decoder.h"

#include <algorithm>
#include <cstring>

#include "address_cache.h"
#include "code_table.h"
#include "patch_failure.h"
#include "section_cursor.h"

namespace vekpatch {
namespace {

class WindowDecoder {
public:
    WindowDecoder(const WindowSections& sections, const SourceSegment& segment,
                  std::span<std::uint8_t> target)
        : data_(sections.data),
          instructions_(sections.instructions),
          addresses_(sections.addresses),
          segment_(segment),
          target_(target) {}

    void Run() {
        const CodeTable& table = DefaultCodeTable();
        while (!instructions_.AtEnd()) {
            const CodeTableEntry& entry = table[instructions_.Byte()];
            Execute(entry.first);
            Execute(entry.second);
        }
        if (written_ != target_.size() || !data_.AtEnd() || !addresses_.AtEnd())
            Fail(VEKPATCH_PATCH_DAMAGED);
    }

private:
    void Execute(const Instruction& instruction) {
        if (instruction.type == InstructionType::NoOp) return;
        // An explicit size may itself be 0, giving an empty write; a COPY still decodes its
        // address.
        const std::uint64_t size = instruction.size != 0 ? instruction.size : instructions_.Integer();
        // Compared as remaining space so written_ + size cannot overflow.
        if (size > target_.size() - written_) Fail(VEKPATCH_PATCH_DAMAGED);
        const auto out = target_.subspan(written_, static_cast<std::size_t>(size));
        switch (instruction.type) {
            case InstructionType::Add: {
                const auto bytes = data_.Take(size);
                std::memcpy(out.data(), bytes.data(), bytes.size());
                break;
            }
            case InstructionType::Run:
                // RUN takes one data byte and repeats it size times.
                std::fill(out.begin(), out.end(), data_.Byte());
                break;
            case InstructionType::Copy:
                // here is segment length plus bytes written, so a target address can only name
                // bytes already produced.
                CopyFrom(cache_.Decode(segment_.length + written_, instruction.mode, addresses_), out);
                break;
            case InstructionType::NoOp:
                break;
        }
        written_ += out.size();
    }

    // Addresses below the segment's length lie in the source segment, the rest in the target
    // window; a copy may run from one into the other, and into the bytes it is writing.
    void CopyFrom(std::uint64_t address, std::span<std::uint8_t> out) {
        if (address < segment_.length) {
            const std::size_t fromSegment =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), segment_.length - address));
            segment_.reader->Read(segment_.position + address, out.first(fromSegment));
            out = out.subspan(fromSegment);
            // The rest of the copy continues at the start of the target window.
            address = segment_.length;
        }
        const std::uint8_t* from = target_.data() + (address - segment_.length);
        // memcpy is used only when the source range ends before the destination begins.
        if (from + out.size() <= out.data()) {
            std::memcpy(out.data(), from, out.size());
        } else {
            // With address at target byte 0, written 1 and size 4, from trails out by one byte, so
            // target[0] is repeated four times.
            for (std::uint8_t& byte : out) byte = *from++;  // overlapping: repeats what it wrote
        }
    }

    SectionCursor data_;
    SectionCursor instructions_;
    SectionCursor addresses_;
    const SourceSegment& segment_;
    std::span<std::uint8_t> target_;
    std::size_t written_ = 0;
    AddressCache cache_;
};

}  // namespace

void DecodeWindow(const WindowSections& sections, const SourceSegment& segment,
                  std::span<std::uint8_t> target) {
    WindowDecoder(sections, segment, target).Run();
}

}  // namespace vekpatch
