#pragma once
// The cases made by make_patch_fixtures.py before the suite runs, and hand-made VCDIFF files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vu::test {

// A file of a fixture case ("old", "new" or "patch"; a case without a source has no "old").
// The folder comes from VU_PATCH_FIXTURES.
std::string FixtureFile(const std::string& caseName, const std::string& file);
std::string FixtureBytes(const std::string& caseName, const std::string& file);

// One window of a hand-made patch. The instructions use the default code table's entries with
// an explicit size, and COPY addresses in the "self" mode.
struct PatchWindow {
    std::uint8_t indicator = 0;  // 0x01 source segment, 0x02 target segment, 0x04 checksum
    std::uint64_t segmentLength = 0;
    std::uint64_t segmentPosition = 0;
    std::uint64_t targetLength = 0;  // grows with every instruction added
    std::string data;
    std::string instructions;
    std::string addresses;
    std::uint32_t checksum = 0;

    PatchWindow& Add(std::string_view bytes);
    PatchWindow& Run(std::uint64_t size, char byte);
    PatchWindow& Copy(std::uint64_t size, std::uint64_t address);
    // One instruction byte of the code table, with the data and address bytes it uses and the
    // number of bytes it produces.
    PatchWindow& Coded(std::uint8_t entry, std::string_view bytes, std::string_view address,
                       std::uint64_t produced);
};

std::string VcdiffInteger(std::uint64_t value);
// The file: magic, header indicator, then the windows.
std::string VcdiffFile(const std::vector<PatchWindow>& windows, std::uint8_t headerIndicator = 0);

}  // namespace vu::test
