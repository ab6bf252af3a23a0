// Applies a patch to a large file with the patch engine and with "xdelta3 -d", and prints both
// times, their ratio and each one's peak memory. The file is pseudo-random with scattered
// changes (bytes overwritten, inserted and removed every few MiB); xdelta3 makes the patch.
// Usage: patch_bench [size in MiB, default 256]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "patch_application.h"
#include "peak_memory.h"
#include "platform/path_mapping.h"
#include "scratch_folder.h"
#include "vekpatch.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Each tool runs this many times and only the fastest time is kept.
constexpr int kRuns = 2;
// Files are generated and compared in blocks of 1 MiB (1,048,576 bytes).
constexpr std::size_t kBlock = std::size_t{1} << 20;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A 64-bit xorshift with shifts 13, 7 and 17 and a fixed default seed, so a given size yields the
// same files on every run.
struct Generator {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint64_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    void Fill(char* out, std::size_t size) {
        // Each byte is the top 8 bits of one step.
        for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(Next() >> 56);
    }
};

// The old file, and the new one: per MiB 64 bytes overwritten, every 8th MiB 100 bytes inserted
// and every 16th 50 bytes left out.
void WriteFiles(const fs::path& oldPath, const fs::path& newPath, std::int64_t mebibytes) {
    std::ofstream oldFile(oldPath, std::ios::binary | std::ios::trunc);
    std::ofstream newFile(newPath, std::ios::binary | std::ios::trunc);
    Generator content;
    // The edits draw from a second generator with another seed, so the content stream matches
    // block for block and the old and new files share their base bytes.
    Generator changes{12345};
    std::vector<char> block(kBlock);
    std::vector<char> edit(100);
    for (std::int64_t i = 0; i < mebibytes; ++i) {
        content.Fill(block.data(), block.size());
        oldFile.write(block.data(), static_cast<std::streamsize>(block.size()));
        // Keeping the offset below kBlock - 200 keeps the 64-byte overwrite inside the block: at
        // most 1,048,375 + 64 = 1,048,439.
        const std::size_t at = changes.Next() % (kBlock - 200);
        // The same 100 edit bytes supply the 64 overwritten bytes and, on every 8th block, the
        // inserted bytes.
        changes.Fill(edit.data(), edit.size());
        std::copy_n(edit.begin(), 64, block.begin() + static_cast<std::ptrdiff_t>(at));
        std::size_t keep = block.size();
        // For i = 15, 31, … the last 50 bytes of the changed block are dropped, leaving 1,048,526.
        if (i % 16 == 15) keep -= 50;
        newFile.write(block.data(), static_cast<std::streamsize>(keep));
        // The insertion follows the kept part. For 256 MiB: 32 insertions of 100 bytes and 16
        // drops of 50 make the new file 2,400 bytes longer.
        if (i % 8 == 7) newFile.write(edit.data(), static_cast<std::streamsize>(edit.size()));
    }
}

bool SameContent(const fs::path& a, const fs::path& b) {
    if (fs::file_size(a) != fs::file_size(b)) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    std::vector<char> ba(kBlock), bb(kBlock);
    // The sizes already match, so both streams reach their end on the same read; gcount covers the
    // short final block.
    while (fa && fb) {
        fa.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        fb.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin()))
            return false;
    }
    return true;
}

// Returns std::system's raw status; any non-zero value is treated as failure.
int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace

int main(int argc, char** argv) {
    // A non-numeric argument makes atoll return 0.
    const std::int64_t mebibytes = argc > 1 ? std::atoll(argv[1]) : 256;
    const vu::bench::ScratchFolder folder("vu-patch-bench");
    const fs::path oldPath = folder.Native() / "old.bin";
    const fs::path newPath = folder.Native() / "new.bin";
    const fs::path patchPath = folder.Native() / "patch.vcdiff";
    const fs::path workPath = folder.Native() / "work.bin";
    const fs::path xdeltaOut = folder.Native() / "xdelta3-out.bin";

    WriteFiles(oldPath, newPath, mebibytes);
    auto start = Clock::now();
    // -e encodes, -s names the source, -f overwrites the output and -S none turns off secondary
    // compression.
    if (Run("xdelta3 -e -S none -f -s '" + oldPath.string() + "' '" + newPath.string() + "' '" +
            patchPath.string() + "'") != 0) {
        std::fprintf(stderr, "xdelta3 could not make the patch (is the package xdelta3 installed?)\n");
        return 1;
    }
    std::printf("  source %lld MiB, patch %.1f KiB, made by xdelta3 in %.2f s\n",
                static_cast<long long>(mebibytes), static_cast<double>(fs::file_size(patchPath)) / 1024,
                Seconds(start));

    // xdelta3's peak as /usr/bin/time reports it for the decoding process alone.
    double xdeltaSeconds = 1e30;
    const std::string decode = "xdelta3 -d -f -s '" + oldPath.string() + "' '" + patchPath.string() + "' '" +
                               xdeltaOut.string() + "'";
    const std::string peakFile = (folder.Native() / "xdelta3-peak.txt").string();
    for (int run = 0; run < kRuns; ++run) {
        start = Clock::now();
        // /usr/bin/time writes the child's maximum resident size in KiB to the peak file; each run
        // overwrites it, so the value read below is the last run's.
        if (Run("/usr/bin/time -f %M -o '" + peakFile + "' " + decode) != 0) return 1;
        xdeltaSeconds = std::min(xdeltaSeconds, Seconds(start));
    }
    long xdeltaPeak = -1;
    std::ifstream(peakFile) >> xdeltaPeak;

    double oursSeconds = 1e30;
    // The peak covers the whole process, so the value after patching is at least this one, which
    // already includes generating the files.
    const std::int64_t peakBefore = vu::bench::PeakResidentKiB();
    for (int run = 0; run < kRuns; ++run) {
        // The engine rewrites the file at the path it is given, so each run starts from a fresh
        // copy of the old file.
        fs::copy_file(oldPath, workPath, fs::copy_options::overwrite_existing);
        start = Clock::now();
        const std::int32_t result =
            vekpatch::ApplyPatch(vu::platform::CorePath(workPath.string()),
                                 vu::platform::CorePath(patchPath.string()), vekpatch::PatchLimits{});
        // The time is kept before the result is checked, and any failing run ends the program.
        oursSeconds = std::min(oursSeconds, Seconds(start));
        if (result != VEKPATCH_OK) {
            std::fprintf(stderr, "the engine failed with %d\n", result);
            return 1;
        }
    }
    const std::int64_t peakAfter = vu::bench::PeakResidentKiB();

    // Only the last run's output of each tool is compared with the new file.
    const bool oursExact = SameContent(workPath, newPath);
    const bool xdeltaExact = SameContent(xdeltaOut, newPath);
    // The rates use decimal megabytes of the new file's size.
    const double megabytes = static_cast<double>(fs::file_size(newPath)) / 1e6;
    std::printf("  engine:   %.3f s  (%.0f MB/s written, flushed to disk before the rename), byte-exact %s;"
                " peak resident %lld KiB (%lld KiB before patching)\n",
                oursSeconds, megabytes / oursSeconds, oursExact ? "yes" : "NO",
                static_cast<long long>(peakAfter), static_cast<long long>(peakBefore));
    std::printf("  xdelta3:  %.3f s  (%.0f MB/s written), byte-exact %s; peak resident %ld KiB\n",
                xdeltaSeconds, megabytes / xdeltaSeconds, xdeltaExact ? "yes" : "NO", xdeltaPeak);
    std::printf("  ratio engine/xdelta3: %.2f (below 1 is faster)\n", oursSeconds / xdeltaSeconds);
    // The exit status depends only on byte-exactness; the times never make it fail.
    return oursExact && xdeltaExact ? 0 : 1;
}
