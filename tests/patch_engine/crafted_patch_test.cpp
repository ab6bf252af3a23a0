// Hand-made VCDIFF files: what encoders rarely write (target segments, copies across the
// segment's end, checksums checked) and damage the decoder must refuse without writing.
#include <gtest/gtest.h>

#include <functional>

#include "adler32.h"
#include "code_table.h"
#include "helpers/temp_folder.h"
#include "patch_application.h"
#include "helpers/patch_fixtures.h"
#include "vekpatch.h"

namespace vu {
namespace {

using test::PatchWindow;
using test::VcdiffFile;

// The ten bytes every test source file holds; failed cases must leave exactly these bytes behind.
constexpr char kSource[] = "0123456789";

// Indicator bit 0x01 takes the segment from the source file; TargetWindow uses 0x02 to take it
// from target bytes already written.
PatchWindow SourceWindow(std::uint64_t length, std::uint64_t position) {
    PatchWindow window;
    window.indicator = 0x01;
    window.segmentLength = length;
    window.segmentPosition = position;
    return window;
}

PatchWindow TargetWindow(std::uint64_t length, std::uint64_t position) {
    PatchWindow window = SourceWindow(length, position);
    window.indicator = 0x02;
    return window;
}

PatchWindow WithChecksum(PatchWindow window, std::uint32_t checksum) {
    // Bit 0x04 adds an Adler-32 of the window's output, which the decoder compares with what it
    // wrote.
    window.indicator |= 0x04;
    window.checksum = checksum;
    return window;
}

struct CraftedCase {
    const char* name;
    std::function<std::string()> patch;
    std::int32_t expected;
    // Compared only when expected is VEKPATCH_OK; otherwise the source must keep kSource.
    std::string content;  // the patched file when expected is VEKPATCH_OK
    vekpatch::PatchLimits limits = {};
};

// Lets gtest print a failing case by its name rather than by its bytes.
void PrintTo(const CraftedCase& c, std::ostream* out) { *out << c.name; }

std::string WithHeader(std::uint8_t indicator, const std::string& extra, const std::vector<PatchWindow>& windows) {
    std::string file = VcdiffFile(windows, indicator);
    // Offset 5 is just after the four magic bytes and the header indicator, where the header's
    // optional fields go.
    file.insert(5, extra);
    return file;
}

// Copy addresses count the segment first and the window's output after it: a source segment of 4
// at 3 is "3456", so copies of 4 at 0 and 2 at 2 give "345656", and a copy of 12 at 8 from the
// whole source starts with "89" and then reads its own output, giving "89" six times.
const CraftedCase kCases[] = {
    {"a target segment copies what earlier windows wrote",
     [] {
         // The first window writes "abcdefgh"; the second takes those eight written bytes as its
         // segment, copies all of them, then adds "!".
         return VcdiffFile({PatchWindow{}.Add("abcdefgh"), TargetWindow(8, 0).Copy(8, 0).Add("!")});
     },
     VEKPATCH_OK, "abcdefghabcdefgh!"},
    {"a source segment at an offset",
     [] { return VcdiffFile({SourceWindow(4, 3).Copy(4, 0).Copy(2, 2)}); }, VEKPATCH_OK, "345656"},
    {"a copy runs from the segment into the bytes it writes",
     [] { return VcdiffFile({SourceWindow(10, 0).Copy(12, 8)}); }, VEKPATCH_OK, "898989898989"},
    {"an overlapping copy repeats a pattern, and a run fills",
     [] { return VcdiffFile({PatchWindow{}.Add("ab").Copy(7, 0).Run(3, 'z')}); }, VEKPATCH_OK,
     "ababababazzz"},
    {"paired entries: ADD 1 + COPY 4 self, COPY 4 near + ADD 1, ADD 2 + COPY 4 same",
     [] {
         // Under the VCDIFF default table, 163 adds "x" and copies 4 from address 0, giving five
         // x's; 249 copies 4 in near mode from cached 0 plus 1 and then adds "y"; 236 adds "zw"
         // and copies 4 in same mode, finding address 1 through byte 1.
         return VcdiffFile({PatchWindow{}
                                .Coded(163, "x", std::string(1, '\0'), 5)
                                .Coded(249, "y", "\x01", 5)
                                .Coded(236, "zw", "\x01", 6)});
     },
     VEKPATCH_OK, "xxxxxxxxxyzwxxxx"},
    {"a checksum in the window's byte order",
     [] { return VcdiffFile({WithChecksum(PatchWindow{}.Add("abc"), 0x024D0127)}); }, VEKPATCH_OK, "abc"},
    {"an application header is skipped",
     [] { return WithHeader(0x04, test::VcdiffInteger(5) + "a//b/", {PatchWindow{}.Add("new")}); },
     VEKPATCH_OK, "new"},
    {"no windows: an empty target", [] { return VcdiffFile({}); }, VEKPATCH_OK, ""},

    {"a wrong checksum", [] { return VcdiffFile({WithChecksum(PatchWindow{}.Add("abc"), 0x024D0128)}); },
     VEKPATCH_CHECKSUM_MISMATCH, ""},
    {"a secondary compressor", [] { return WithHeader(0x01, "\x02", {PatchWindow{}.Add("x")}); },
     VEKPATCH_SECONDARY_COMPRESSION, ""},
    {"its own code table", [] { return WithHeader(0x02, test::VcdiffInteger(1) + "x", {}); },
     VEKPATCH_CODE_TABLE, ""},
    {"an unknown header bit", [] { return VcdiffFile({}, 0x08); }, VEKPATCH_PATCH_DAMAGED, ""},
    {"a wrong magic",
     [] {
         std::string file = VcdiffFile({PatchWindow{}.Add("x")});
         // The fourth header byte differs from what the format requires, so the file is refused
         // before any window is read.
         file[3] = 1;
         return file;
     },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"both segment bits",
     [] {
         PatchWindow window = SourceWindow(1, 0).Copy(1, 0);
         // A window may name a source segment or a target segment, not both.
         window.indicator = 0x03;
         return VcdiffFile({window});
     },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"a source segment past the source's end", [] { return VcdiffFile({SourceWindow(8, 5).Copy(1, 0)}); },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"a target segment past what was written",
     [] { return VcdiffFile({PatchWindow{}.Add("ab"), TargetWindow(3, 0).Copy(1, 0)}); },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"a copy from where it writes", [] { return VcdiffFile({PatchWindow{}.Add("a").Copy(1, 1)}); },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"instructions that fall short of the window",
     [] {
         PatchWindow window = PatchWindow{}.Add("abc");
         // The window declares four bytes while its instructions write three.
         ++window.targetLength;
         return VcdiffFile({window});
     },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"instructions that overrun the window",
     [] {
         PatchWindow window = PatchWindow{}.Add("abc");
         // The window declares two bytes while its instructions write three.
         --window.targetLength;
         return VcdiffFile({window});
     },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"data left unused",
     [] {
         PatchWindow window = PatchWindow{}.Add("abc");
         // The instructions use "abc" and the declared length is raised to match the data, leaving
         // "z" unread at the window's end.
         window.data += "z";
         ++window.targetLength;
         return VcdiffFile({window});
     },
     VEKPATCH_PATCH_DAMAGED, ""},
    {"an integer beyond 64 bits",
     [] { return VcdiffFile({}) + '\0' + std::string(10, '\xFF') + '\x01'; }, VEKPATCH_PATCH_DAMAGED, ""},
    {"a window larger than the cap", [] { return VcdiffFile({PatchWindow{}.Add("seventeen bytes!!")}); },
     VEKPATCH_TARGET_TOO_LARGE, "", {16, 1000}},
    {"windows that together pass the cap",
     [] { return VcdiffFile({PatchWindow{}.Add("twelve bytes"), PatchWindow{}.Add("twelve bytes")}); },
     VEKPATCH_TARGET_TOO_LARGE, "", {16, 20}},
};

// In the last cases above, ten 0xFF continuation bytes carry 70 bits before their end, past 64;
// the 17-byte window passes a cap of 16; two 12-byte windows each stay within 16 but together
// write 24, past 20.
class CraftedPatchTest : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedPatchTest, AppliesOrRefuses) {
    const CraftedCase& c = GetParam();
    const test::TempFolder folder;
    const test::TempFolder patches;
    const std::string source = folder / "file.dat";
    // The source is always kSource, which the offset and segment cases above copy from.
    test::WriteFileBytes(source, kSource);
    // The patch lives in its own folder, so the count below only sees what happens beside the
    // source.
    test::WriteFileBytes(patches / "patch", c.patch());

    EXPECT_EQ(vekpatch::ApplyPatch(source, patches / "patch", c.limits), c.expected);
    // A refused patch must leave the source byte for byte as it was.
    EXPECT_EQ(test::ReadFileBytes(source), c.expected == VEKPATCH_OK ? c.content : std::string(kSource));
    // Success or failure, only the source file may remain in its folder.
    EXPECT_EQ(test::FolderContent(folder.Path()).size(), 1u);  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Cases, CraftedPatchTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CraftedCase>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so every
                             // other character becomes '_'; the case names must stay distinct
                             // after that.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(DefaultCodeTable, EntriesAtTheEdgesOfEachGroup) {
    using vekpatch::InstructionType;
    constexpr auto kNoOp = InstructionType::NoOp;
    constexpr auto kAdd = InstructionType::Add;
    constexpr auto kRun = InstructionType::Run;
    constexpr auto kCopy = InstructionType::Copy;
    // The first and last entries of each group: 0 is RUN, 1 to 18 ADD sizes 0 to 17, 19 to 162
    // COPY sizes 0 and 4 to 18 for modes 0 to 8, 163 to 234 ADD then COPY sizes 4 to 6 for modes 0
    // to 5, 235 to 246 ADD then COPY 4 for modes 6 to 8, and 247 to 255 COPY 4 then ADD 1.
    const struct {
        int index;
        vekpatch::Instruction first;
        vekpatch::Instruction second;
    } entries[] = {
        {0, {kRun, 0, 0}, {kNoOp, 0, 0}},      {1, {kAdd, 0, 0}, {kNoOp, 0, 0}},
        {2, {kAdd, 1, 0}, {kNoOp, 0, 0}},      {18, {kAdd, 17, 0}, {kNoOp, 0, 0}},
        {19, {kCopy, 0, 0}, {kNoOp, 0, 0}},    {20, {kCopy, 4, 0}, {kNoOp, 0, 0}},
        {34, {kCopy, 18, 0}, {kNoOp, 0, 0}},   {35, {kCopy, 0, 1}, {kNoOp, 0, 0}},
        {162, {kCopy, 18, 8}, {kNoOp, 0, 0}},  {163, {kAdd, 1, 0}, {kCopy, 4, 0}},
        {165, {kAdd, 1, 0}, {kCopy, 6, 0}},    {166, {kAdd, 2, 0}, {kCopy, 4, 0}},
        {175, {kAdd, 1, 0}, {kCopy, 4, 1}},    {234, {kAdd, 4, 0}, {kCopy, 6, 5}},
        {235, {kAdd, 1, 0}, {kCopy, 4, 6}},    {246, {kAdd, 4, 0}, {kCopy, 4, 8}},
        {247, {kCopy, 4, 0}, {kAdd, 1, 0}},    {255, {kCopy, 4, 8}, {kAdd, 1, 0}},
    };
    // Compares only type, size and mode, the fields the table defines.
    const auto same = [](const vekpatch::Instruction& a, const vekpatch::Instruction& b) {
        return a.type == b.type && a.size == b.size && a.mode == b.mode;
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.index);
        const vekpatch::CodeTableEntry& entry = vekpatch::DefaultCodeTable()[e.index];
        EXPECT_TRUE(same(entry.first, e.first));
        EXPECT_TRUE(same(entry.second, e.second));
    }
}

TEST(Adler32, KnownValues) {
    const auto sum = [](std::string_view text) {
        return vekpatch::Adler32({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    // Empty input leaves the starting sums, so the result is 1.
    EXPECT_EQ(sum(""), 1u);
    EXPECT_EQ(sum("Wikipedia"), 0x11E60398u);
    // Long enough for the sums to be reduced between chunks: 6000 bytes of 0xFF.
    EXPECT_EQ(sum(std::string(6000, '\xFF')), 0xA49759EAu);
}

}  // namespace
}  // namespace vu
