#pragma once
// Unpacking a ZIP archive into a folder: stored folders recreated, attributes applied, existing
// and read-only files replaced, and nothing ever written outside the folder.
//
// Before anything is written, every entry name is checked (see zip_entry_name.h) and the
// entries to write are checked for what the reader supports and for their unpacked total, so
// that an archive refused for those reasons leaves the disk untouched. Writes go through the
// checked file layer from a trusted root down (platform File::OpenBelow, MakeFoldersBelow): a
// link or junction planted below root is refused, never followed.
//
// Symbolic-link entries of Unix archivers are skipped, never created, and not written as plain
// files either: their data is a link's target path, which as a file's content would replace a
// good file by a meaningless one.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/zip_archive.h"

namespace vu {

// The unpacked total an archive may reach: this many times its own size, plus a fixed allowance
// so that a small archive of very compressible text passes. Deflate reaches about 1000 to 1 on
// data made for it (a ZIP bomb); real packages stay well below 100 to 1.
constexpr std::uint64_t kZipMaxExpansion = 100;
constexpr std::uint64_t kZipExpansionAllowance = 64ull << 20;

// Called with each file entry and its full target path just before the entry is written;
// setting skip leaves the entry out.
using UnzipStartFile = std::function<void(const ZipEntry& entry, const std::string& targetPath, bool& skip)>;

// The start-of-file handler the update job attaches to its extractions: clears the read-only
// attribute of the target so that it can be replaced. Changes nothing else.
class TUnzipEvt {
public:
    static void OnStartFile(const ZipEntry& entry, const std::string& targetPath, bool& skip);
};

struct UnzipOptions {
    std::function<bool(const ZipEntry&)> select;  // the entries to write; all when empty
    UnzipStartFile onStartFile;                   // may be empty
};

enum class UnzipSkip {
    TargetNotCreated,  // the file could not be opened for writing, even after its read-only
                       // attribute was cleared once more (a running program, a locked file)
    SymbolicLink,      // a link entry (see above)
};

struct SkippedEntry {
    std::string targetPath;
    UnzipSkip reason;
    std::uint32_t osError = 0;  // the open's error code for TargetNotCreated
};

struct UnzipResult {
    std::size_t filesWritten = 0;
    std::vector<SkippedEntry> skipped;
};

// Unpacks the selected entries of the archive, in directory order, into `folder`, creating it
// and the entries' stored folders. `root` is the trusted folder the writes start from (the
// working folder); both end with "\" and folder begins with root. An existing file is replaced.
//
// Raises ZipError (before anything is written) for an unsafe name among all entries, for an
// encrypted entry or an unsupported method among the selected ones, and when their unpacked
// total would exceed kZipMaxExpansion times the archive's size plus kZipExpansionAllowance;
// raises ZipError while writing for damaged data or a CRC-32 mismatch (the entry's partly
// written file is deleted; entries written before it stay). Raises platform::SystemError when
// a folder cannot be made, a link lies on a target's path, or a write fails.
UnzipResult UnzipToFolder(ZipArchive& archive, const std::string& root, const std::string& folder,
                          const UnzipOptions& options = {});

// True when a file exists at path and opens as a ZIP archive holding exactly one entry; false
// otherwise, also when opening fails. Clears the file's read-only attribute first.
bool IsSingleEntryArchive(const std::string& path);

}  // namespace vu
