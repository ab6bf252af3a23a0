// The records of a ZIP archive: the end of central directory record (found by a bounded search
// from the end), its ZIP64 form and locator, the central directory entries with their ZIP64
// extra field, and the local header in front of each entry's data.
#include <algorithm>
#include <optional>

#include "platform/code_page.h"
#include "support/zip_archive.h"

namespace vu {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kMaxCommentBytes = 65535;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;

[[noreturn]] void Damaged(const std::string& what) { throw ZipError(ZipFault::Damaged, what); }

// Little-endian fields read in order from a record; reading past its end means a damaged
// archive.
class RecordReader {
public:
    explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

    std::uint16_t U16() { return static_cast<std::uint16_t>(Unsigned(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Unsigned(4)); }
    std::uint64_t U64() { return Unsigned(8); }
    std::string_view Take(std::size_t count) {
        if (count > bytes_.size() - position_) Damaged("a record of the archive is cut short");
        const std::string_view taken = bytes_.substr(position_, count);
        position_ += count;
        return taken;
    }
    std::size_t Left() const { return bytes_.size() - position_; }

private:
    std::uint64_t Unsigned(std::size_t count) {
        const std::string_view field = Take(count);
        std::uint64_t value = 0;
        for (std::size_t i = count; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(field[i]);
        return value;
    }

    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct DirectoryLocation {
    std::uint64_t entryCount = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    std::uint64_t end = 0;  // where the records after the directory begin
};

// Offset of the end record in the tail of the file: the last signature whose record and comment
// end exactly where the file ends (a comment may itself hold the signature), else the last one
// whose record fits in what follows it (an archive with bytes appended).
std::optional<std::size_t> FindEndRecord(std::string_view tail) {
    for (const bool exact : {true, false}) {
        for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
            RecordReader record(tail.substr(at));
            if (record.U32() != kEndSignature) continue;
            record.Take(16);
            const std::size_t commentLength = record.U16();
            if (exact ? commentLength == record.Left() : commentLength <= record.Left()) return at;
        }
    }
    return std::nullopt;
}

void RequireSingleDisk(std::uint64_t disk, std::uint64_t directoryDisk, std::uint64_t onDisk,
                       std::uint64_t total) {
    if (disk != 0 || directoryDisk != 0 || onDisk != total)
        throw ZipError(ZipFault::Unsupported, "the archive is split over several disks");
}

// Replaces the 32-bit fields that read all ones by their values from the ZIP64 extra field, in
// the order the format gives them.
void ApplyZip64Extra(std::string_view extra, ZipEntry& entry, std::uint32_t size32,
                     std::uint32_t compressed32, std::uint32_t offset32) {
    constexpr std::uint32_t kMarked = 0xFFFFFFFF;
    RecordReader fields(extra);
    while (fields.Left() >= 4) {
        const std::uint16_t id = fields.U16();
        RecordReader block(fields.Take(fields.U16()));
        if (id != kZip64ExtraId) continue;
        if (size32 == kMarked) entry.size = block.U64();
        if (compressed32 == kMarked) entry.compressedSize = block.U64();
        if (offset32 == kMarked) entry.localHeaderOffset = block.U64();
        return;
    }
    if (size32 == kMarked || compressed32 == kMarked || offset32 == kMarked)
        Damaged("entry " + entry.name + " lacks its ZIP64 sizes");
}

// The stored name as an ANSI path with backslash separators. '/' never occurs inside a
// two-byte character of the ANSI code pages, so it can be replaced byte by byte.
std::string EntryName(std::string_view stored, std::uint16_t flags) {
    std::string name(stored);
    if ((flags & kUtf8NameFlag) != 0) {
        auto ansi = platform::Utf8ToAnsi(name);
        if (!ansi)
            throw ZipError(ZipFault::UnsafeName,
                           "entry name " + name + " cannot be written in the system's code page");
        name = std::move(*ansi);
    }
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

ZipEntry ReadCentralEntry(RecordReader& directory) {
    if (directory.U32() != kCentralSignature) Damaged("the central directory is damaged");
    ZipEntry entry;
    entry.madeBy = directory.U16();
    directory.U16();  // version needed to extract
    entry.flags = directory.U16();
    entry.method = directory.U16();
    directory.U32();  // modification time and date
    entry.crc32 = directory.U32();
    const std::uint32_t compressed32 = directory.U32();
    const std::uint32_t size32 = directory.U32();
    const std::uint16_t nameLength = directory.U16();
    const std::uint16_t extraLength = directory.U16();
    const std::uint16_t commentLength = directory.U16();
    directory.U16();  // disk where the entry starts
    directory.U16();  // internal attributes
    entry.externalAttributes = directory.U32();
    const std::uint32_t offset32 = directory.U32();
    if (nameLength == 0) Damaged("an entry of the archive has no name");
    if (nameLength > kZipMaxNameBytes)
        throw ZipError(ZipFault::TooLarge, "an entry name is longer than " + std::to_string(kZipMaxNameBytes) + " bytes");
    entry.name = EntryName(directory.Take(nameLength), entry.flags);
    entry.size = size32;
    entry.compressedSize = compressed32;
    entry.localHeaderOffset = offset32;
    ApplyZip64Extra(directory.Take(extraLength), entry, size32, compressed32, offset32);
    directory.Take(commentLength);
    return entry;
}

}  // namespace

std::string ZipArchive::ReadAt(std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    file_.Seek(static_cast<std::int64_t>(offset));
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = file_.Read(bytes.data() + done, count - done);
        if (got == 0) Damaged("the archive ends early");
        done += got;
    }
    return bytes;
}

void ZipArchive::ReadDirectory() {
    const std::int64_t size = file_.Size();
    fileSize_ = static_cast<std::uint64_t>(size);
    if (fileSize_ < kEndSize) Damaged("not a ZIP archive");
    const std::uint64_t tailSize = std::min<std::uint64_t>(fileSize_, kEndSize + kMaxCommentBytes);
    const std::uint64_t tailStart = fileSize_ - tailSize;
    const std::string tail = ReadAt(tailStart, static_cast<std::size_t>(tailSize));
    const auto endAt = FindEndRecord(tail);
    if (!endAt) Damaged("not a ZIP archive (no end of central directory record)");
    const std::uint64_t endOffset = tailStart + *endAt;

    RecordReader end(std::string_view(tail).substr(*endAt + 4));
    const std::uint16_t disk = end.U16();
    const std::uint16_t directoryDisk = end.U16();
    const std::uint16_t onDisk = end.U16();
    const std::uint16_t total = end.U16();
    DirectoryLocation directory{total, end.U32(), end.U32(), endOffset};
    bool zip64 = false;
    if (endOffset >= kZip64LocatorSize) {
        const std::string locatorBytes = ReadAt(endOffset - kZip64LocatorSize, kZip64LocatorSize);
        RecordReader locator(locatorBytes);
        zip64 = locator.U32() == kZip64LocatorSignature;
        if (zip64) {
            locator.U32();  // disk of the ZIP64 end record
            const std::uint64_t zip64EndOffset = locator.U64();
            if (zip64EndOffset > endOffset - kZip64LocatorSize - kZip64EndSize)
                Damaged("the ZIP64 end record lies outside the archive");
            const std::string recordBytes = ReadAt(zip64EndOffset, kZip64EndSize);
            RecordReader record(recordBytes);
            if (record.U32() != kZip64EndSignature) Damaged("the ZIP64 end record is missing");
            record.Take(12);  // record size, versions
            const std::uint32_t disk64 = record.U32();
            const std::uint32_t directoryDisk64 = record.U32();
            const std::uint64_t onDisk64 = record.U64();
            directory.entryCount = record.U64();
            directory.size = record.U64();
            directory.offset = record.U64();
            directory.end = zip64EndOffset;
            RequireSingleDisk(disk64, directoryDisk64, onDisk64, directory.entryCount);
        }
    }
    if (!zip64) {
        if (total == 0xFFFF || directory.size == 0xFFFFFFFF || directory.offset == 0xFFFFFFFF)
            Damaged("the ZIP64 end record is missing");
        RequireSingleDisk(disk, directoryDisk, onDisk, total);
    }

    if (directory.entryCount > kZipMaxEntries)
        throw ZipError(ZipFault::TooLarge, "the archive holds more than " + std::to_string(kZipMaxEntries) + " entries");
    if (directory.size > kZipMaxDirectoryBytes)
        throw ZipError(ZipFault::TooLarge, "the central directory is larger than its cap");
    if (directory.offset > directory.end || directory.size > directory.end - directory.offset ||
        directory.entryCount * kCentralSize > directory.size)
        Damaged("the central directory does not fit in the archive");
    directoryOffset_ = directory.offset;

    const std::string bytes = ReadAt(directory.offset, static_cast<std::size_t>(directory.size));
    RecordReader reader(bytes);
    entries_.reserve(static_cast<std::size_t>(directory.entryCount));
    for (std::uint64_t i = 0; i < directory.entryCount; ++i) {
        ZipEntry entry = ReadCentralEntry(reader);
        if (entry.localHeaderOffset > directoryOffset_ ||
            entry.compressedSize > directoryOffset_ - entry.localHeaderOffset)
            Damaged("entry " + entry.name + " lies outside the archive's data");
        entries_.push_back(std::move(entry));
    }
}

std::uint64_t ZipArchive::DataOffset(const ZipEntry& entry) {
    if (entry.localHeaderOffset + kLocalSize > directoryOffset_) Damaged("entry " + entry.name + " has no local header");
    const std::string headerBytes = ReadAt(entry.localHeaderOffset, kLocalSize);
    RecordReader header(headerBytes);
    if (header.U32() != kLocalSignature) Damaged("the local header of entry " + entry.name + " is damaged");
    header.Take(22);  // versions, flags, method, time, CRC-32 and sizes: the directory's count
    const std::uint64_t nameLength = header.U16();
    const std::uint64_t extraLength = header.U16();
    const std::uint64_t dataOffset = entry.localHeaderOffset + kLocalSize + nameLength + extraLength;
    if (dataOffset > directoryOffset_ || entry.compressedSize > directoryOffset_ - dataOffset)
        Damaged("the data of entry " + entry.name + " runs past the archive's data");
    return dataOffset;
}

}  // namespace vu
