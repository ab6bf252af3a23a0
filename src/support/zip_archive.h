#pragma once
// Reading ZIP archives: the central directory (ZIP64 included) and the data of one entry,
// stored or deflated, streamed through a fixed buffer and checked against its CRC-32 and its
// directory sizes. Nothing here writes files; see unzip_to_folder.h for that.
//
// Entry names are ANSI texts with backslash separators: a name stored in UTF-8 (general purpose
// flag bit 11) is converted to the ANSI code page, any other name is taken as ANSI bytes as it
// is (archives made on Chinese systems store code page 936 names without the flag).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace vu {

// Caps on what an archive may ask of us.
constexpr std::size_t kZipMaxEntries = 100'000;
constexpr std::size_t kZipMaxNameBytes = 1024;
constexpr std::uint64_t kZipMaxDirectoryBytes = 64ull << 20;

// Why an archive is refused.
enum class ZipFault {
    Damaged,           // not a ZIP archive, or its records or data do not add up
    Unsupported,       // encrypted, split over several disks, or a method other than stored/deflated
    UnsafeName,        // an entry name that would leave the destination folder or names a device
    TooLarge,          // more entries, or more unpacked bytes, than the caps allow (a ZIP bomb)
    ChecksumMismatch,  // an entry's data does not match its CRC-32
};

// Every failure of the archive itself. Failures of the file system arrive as
// platform::SystemError instead.
class ZipError : public std::runtime_error {
public:
    ZipError(ZipFault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
    ZipFault Fault() const noexcept { return fault_; }

private:
    ZipFault fault_;
};

struct ZipEntry {
    std::string name;  // full stored name: ANSI, backslash separators, a folder ends with "\"
    std::uint16_t madeBy = 0;  // "version made by": the host system in the high byte
    std::uint16_t flags = 0;   // general purpose bits
    std::uint16_t method = 0;  // 0 stored, 8 deflated
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;  // unpacked size
    std::uint32_t externalAttributes = 0;
    std::uint64_t localHeaderOffset = 0;

    // The name without its stored folders ("setup.exe" for "bin\setup.exe"; empty for a folder).
    std::string FileName() const;
    bool IsFolder() const;
    bool IsEncrypted() const { return (flags & 1) != 0; }
    // A symbolic link recorded by a Unix archiver (file type bits of the Unix mode).
    bool IsSymbolicLink() const;
    // The DOS attributes to give the unpacked file: read-only, hidden, system and archive as
    // stored; a Unix entry without the owner's write permission is read-only.
    std::uint32_t FileAttributes() const;
};

class ZipArchive {
public:
    // Opens the archive and reads its directory. Raises ZipError when it is no ZIP archive, is
    // damaged or asks for more than the caps, platform::SystemError when it cannot be read.
    static ZipArchive Open(const std::string& path);

    const std::string& Path() const { return path_; }
    std::uint64_t FileSize() const { return fileSize_; }
    const std::vector<ZipEntry>& Entries() const { return entries_; }

    // Unpacks one entry, handing its bytes to `write` in pieces of at most 256 KiB. Raises
    // ZipError when the entry is encrypted or of another method, when its data is damaged, is
    // longer or shorter than its directory says, or fails its CRC-32; what was handed over
    // before then must be discarded.
    void ExtractEntry(const ZipEntry& entry, const std::function<void(std::string_view)>& write);

private:
    ZipArchive(std::string path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}
    void ReadDirectory();
    // Where the entry's data begins, from its local header.
    std::uint64_t DataOffset(const ZipEntry& entry);
    std::string ReadAt(std::uint64_t offset, std::size_t count);

    std::string path_;
    platform::File file_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t directoryOffset_ = 0;  // entry data lies before it
    std::vector<ZipEntry> entries_;
    std::vector<unsigned char> input_;  // the fixed buffers every extraction streams through
    std::vector<unsigned char> output_;
};

}  // namespace vu
