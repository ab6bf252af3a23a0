/*
 * Locates the fixture cases made before the suite runs and builds VCDIFF patches by hand. Add,
 * Run, Copy and Coded append to three separate sections (data, instructions, addresses) and add
 * what each instruction produces to targetLength. VcdiffFile then frames each window with its
 * lengths and joins the windows after the magic and header indicator.
 */
#include "helpers/patch_fixtures.h"

#include <gtest/gtest.h>

#include "helpers/environment_path.h"
#include "helpers/temp_folder.h"

namespace vu::test {
namespace {

constexpr char kRunEntry = 0;
constexpr char kAddEntry = 1;    // ADD, size follows
constexpr char kCopySelfEntry = 19;  // COPY in mode 0, size follows

}  // namespace

std::string FixtureFile(const std::string& caseName, const std::string& file) {
    const std::string folder = PathFromEnvironment("VU_PATCH_FIXTURES");
    // The failure is recorded but the test goes on, so the returned path starts with a backslash
    // and reading it finds nothing.
    EXPECT_FALSE(folder.empty()) << "VU_PATCH_FIXTURES is not set: run the suite through ctest";
    return folder + "\\" + caseName + "\\" + file;
}

std::string FixtureBytes(const std::string& caseName, const std::string& file) {
    return ReadFileBytes(FixtureFile(caseName, file));
}

PatchWindow& PatchWindow::Add(std::string_view bytes) {
    instructions += kAddEntry + VcdiffInteger(bytes.size());
    data += bytes;
    targetLength += bytes.size();
    return *this;
}

PatchWindow& PatchWindow::Run(std::uint64_t size, char byte) {
    instructions += kRunEntry + VcdiffInteger(size);
    // A run stores its byte once in data, yet adds the full size to the target length.
    data += byte;
    targetLength += size;
    return *this;
}

PatchWindow& PatchWindow::Copy(std::uint64_t size, std::uint64_t address) {
    instructions += kCopySelfEntry + VcdiffInteger(size);
    // The address goes to the address section, not after the instruction byte.
    addresses += VcdiffInteger(address);
    targetLength += size;
    return *this;
}

PatchWindow& PatchWindow::Coded(std::uint8_t entry, std::string_view bytes, std::string_view address,
                                std::uint64_t produced) {
    instructions += static_cast<char>(entry);
    data += bytes;
    addresses += address;
    targetLength += produced;
    return *this;
}

std::string VcdiffInteger(std::uint64_t value) {
    // Big-endian base 128: the lowest seven bits become the last byte, and every byte put in front
    // carries the 0x80 continuation bit. Example: 300 gives 0x82 0x2C, since 2 * 128 + 44 = 300; 0
    // gives a single zero byte.
    std::string digits(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0) digits.insert(digits.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return digits;
}

std::string VcdiffFile(const std::vector<PatchWindow>& windows, std::uint8_t headerIndicator) {
    std::string file = {'\xD6', '\xC3', '\xC4', '\0', static_cast<char>(headerIndicator)};
    for (const PatchWindow& window : windows) {
        // The delta holds the target length, a zero delta indicator and the three section lengths.
        // The optional checksum is written big-endian inside it, so the delta length prefixed
        // below counts it.
        std::string delta = VcdiffInteger(window.targetLength) + '\0' + VcdiffInteger(window.data.size()) +
                            VcdiffInteger(window.instructions.size()) + VcdiffInteger(window.addresses.size());
        if (window.indicator & 0x04)
            for (int shift = 24; shift >= 0; shift -= 8) delta += static_cast<char>(window.checksum >> shift);
        delta += window.data + window.instructions + window.addresses;
        file += static_cast<char>(window.indicator);
        // Segment length and position appear only when the window uses a source or target segment.
        if (window.indicator & 0x03)
            file += VcdiffInteger(window.segmentLength) + VcdiffInteger(window.segmentPosition);
        file += VcdiffInteger(delta.size()) + delta;
    }
    return file;
}

}  // namespace vu::test
