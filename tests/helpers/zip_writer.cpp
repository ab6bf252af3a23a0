/*
 * Builds a whole ZIP archive in memory and writes it with WriteFileBytes. For each item, a local
 * header, the name and the raw bytes go into the archive, while the matching central directory
 * record, holding that header's offset, goes into a separate string. After the last item, the
 * directory and the end record are appended. Sizes and offsets are 32-bit fields and the item
 * count a 16-bit one.
 */
#include "helpers/zip_writer.h"

#include <zlib.h>

#include <cstdint>

#include "helpers/temp_folder.h"

namespace vu::test {

namespace {

// Little-endian, as ZIP fields are; Put32 writes the low half first.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

void WriteStoredZip(const std::string& path, const std::vector<ZipItem>& items) {
    std::string archive;
    std::string directory;
    for (const ZipItem& item : items) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(item.bytes.data()),
                  static_cast<uInt>(item.bytes.size())));
        const auto size = static_cast<std::uint32_t>(item.bytes.size());
        const auto nameSize = static_cast<std::uint32_t>(item.name.size());
        // Taken before the header is appended, so the directory points at the start of this item's
        // local header.
        const auto offset = static_cast<std::uint32_t>(archive.size());
        const bool folder = !item.name.empty() && item.name.back() == '/';

        Put32(archive, 0x04034B50);
        Put16(archive, 10);  // version needed
        Put16(archive, 0);   // flags
        Put16(archive, 0);   // stored
        Put32(archive, 0);   // time and date
        Put32(archive, crc);
        Put32(archive, size);
        // The entry is stored, so the compressed and uncompressed sizes are equal.
        Put32(archive, size);
        Put16(archive, nameSize);
        Put16(archive, 0);
        archive += item.name + item.bytes;

        Put32(directory, 0x02014B50);
        Put16(directory, 20);  // made by: DOS
        Put16(directory, 10);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, nameSize);
        Put16(directory, 0);  // extra
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        // External attributes use the DOS bits: 0x10 (directory) for a name ending in '/', else
        // 0x20 (archive).
        Put32(directory, folder ? 0x10 : 0x20);
        Put32(directory, offset);
        directory += item.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054B50);
    // Disk numbers 0, then the entry count on this disk and in total, the directory's size and
    // offset, and an empty comment.
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<std::uint32_t>(items.size()));
    Put16(archive, static_cast<std::uint32_t>(items.size()));
    Put32(archive, static_cast<std::uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    WriteFileBytes(path, archive);
}

}  // namespace vu::test
