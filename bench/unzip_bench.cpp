// Unpacks a 1 GiB archive of many files with UnzipToFolder and with Info-ZIP `unzip -o`, and
// prints both times and their ratio. The archive is made once per run in a temporary folder.
// Usage: unzip_bench [archive size in MiB, default 1024]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scratch_folder.h"
#include "support/unzip_to_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 2;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Flushes what the previous run wrote, so that its write-back does not land in the next one.
void Settle() { std::system("sync"); }

}  // namespace

int main(int argc, char** argv) {
    const std::string mebibytes = argc > 1 ? argv[1] : "1024";
    const vu::bench::ScratchFolder scratch("vu-unzip-bench");
    const std::filesystem::path archivePath = scratch.Native() / "bench.zip";
    const std::string make = "python3 " + Quoted(VU_BENCH_ARCHIVE_SCRIPT) + " " + Quoted(archivePath) + " " + mebibytes;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "cannot make the archive\n");
        return 1;
    }
    std::system(("cat " + Quoted(archivePath) + " > /dev/null").c_str());  // in the page cache for both

    double ours = 1e30;
    double theirs = 1e30;
    std::size_t files = 0;
    for (int run = 0; run < kRuns; ++run) {
        const std::filesystem::path ourFolder = scratch.Native() / ("ours" + std::to_string(run));
        const std::filesystem::path theirFolder = scratch.Native() / ("theirs" + std::to_string(run));
        std::filesystem::create_directories(ourFolder);
        Settle();
        auto start = Clock::now();
        vu::ZipArchive archive = vu::ZipArchive::Open(vu::platform::CorePath(archivePath.string()));
        const std::string folder = vu::platform::CorePath(ourFolder.string()) + "\\";
        files = vu::UnzipToFolder(archive, folder, folder).filesWritten;
        ours = std::min(ours, Seconds(start));

        Settle();
        start = Clock::now();
        const std::string unzip = "unzip -o -q " + Quoted(archivePath) + " -d " + Quoted(theirFolder);
        if (std::system(unzip.c_str()) != 0) {
            std::fprintf(stderr, "unzip failed\n");
            return 1;
        }
        theirs = std::min(theirs, Seconds(start));
        std::filesystem::remove_all(ourFolder);
        std::filesystem::remove_all(theirFolder);
    }
    std::printf("  UnzipToFolder: %.2f s (%zu files)\n  unzip -o:      %.2f s\n  ratio (ours / unzip): %.2f (best of %d runs each)\n",
                ours, files, theirs, ours / theirs, kRuns);
    return 0;
}
