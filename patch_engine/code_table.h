#pragma once
// The instruction code table: each instruction byte of a window stands for one or two
// instructions. Only the default table of RFC 3284 is supported.

#include <array>
#include <cstdint>

namespace vekpatch {

enum class InstructionType : std::uint8_t { NoOp, Add, Run, Copy };

struct Instruction {
    InstructionType type = InstructionType::NoOp;
    std::uint8_t size = 0;  // 0: the size follows as an integer in the instruction section
    std::uint8_t mode = 0;  // address mode of a COPY
};

struct CodeTableEntry {
    Instruction first;
    Instruction second;
};

using CodeTable = std::array<CodeTableEntry, 256>;

const CodeTable& DefaultCodeTable();

}  // namespace vekpatch
