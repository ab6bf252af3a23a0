/*
 * Builds the 256-entry instruction code table once, at compile time, and hands out the one
 * constant copy that the window decoder indexes with each instruction byte.
 */
#include "code_table.h"

namespace vekpatch {
namespace {

constexpr std::uint8_t kModes = 9;  // self, here, four near slots, three same blocks

constexpr Instruction Add(int size) { return {InstructionType::Add, static_cast<std::uint8_t>(size), 0}; }
constexpr Instruction Copy(int size, int mode) {
    return {InstructionType::Copy, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(mode)};
}

// Built in the table's own order: single RUN, ADD and COPY entries, then ADD+COPY pairs, then
// COPY+ADD pairs.
constexpr CodeTable BuildDefaultTable() {
    CodeTable table{};
    std::size_t next = 0;
    table[next++] = {{InstructionType::Run, 0, 0}, {}};
    // Entries 1 to 18; ADD size 0 takes its size from the instruction section.
    for (int size = 0; size <= 17; ++size) table[next++] = {Add(size), {}};
    // Nine modes of 16 entries each (size 0, then 4 to 18) fill entries 19 to 162.
    for (int mode = 0; mode < kModes; ++mode) {
        table[next++] = {Copy(0, mode), {}};
        for (int size = 4; size <= 18; ++size) table[next++] = {Copy(size, mode), {}};
    }
    // Six modes times four ADD sizes times three COPY sizes fill entries 163 to 234.
    for (int mode = 0; mode < 6; ++mode)
        for (int addSize = 1; addSize <= 4; ++addSize)
            for (int copySize = 4; copySize <= 6; ++copySize)
                table[next++] = {Add(addSize), Copy(copySize, mode)};
    // Entries 235 to 246.
    for (int mode = 6; mode < kModes; ++mode)
        for (int addSize = 1; addSize <= 4; ++addSize) table[next++] = {Add(addSize), Copy(4, mode)};
    // Entries 247 to 255, one COPY+ADD per mode.
    for (int mode = 0; mode < kModes; ++mode) table[next++] = {Copy(4, mode), Add(1)};
    return table;
}

constexpr CodeTable kDefaultTable = BuildDefaultTable();
// Entry 255 is COPY mode 8 followed by ADD only if every loop above produced exactly its count.
static_assert(kDefaultTable[255].first.mode == 8 && kDefaultTable[255].second.type == InstructionType::Add,
              "the default table fills all 256 entries");

}  // namespace

const CodeTable& DefaultCodeTable() { return kDefaultTable; }

}  // namespace vekpatch
