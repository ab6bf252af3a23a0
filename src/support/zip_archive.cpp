// Opening an archive and unpacking the data of its entries through raw inflate.
#include "support/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <new>

namespace vu {
namespace {

// Size of both streaming buffers, and so of the largest piece handed to write at once.
constexpr std::size_t kChunkBytes = 256 * 1024;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// Host code compared with the high byte of madeBy; the Unix mode is read from the high 16 bits of
// externalAttributes.
constexpr std::uint16_t kHostUnix = 3;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixLink = 0120000;
constexpr std::uint32_t kUnixOwnerWrite = 0200;
constexpr std::uint32_t kDosReadOnly = 0x01;
constexpr std::uint32_t kDosFolder = 0x10;
constexpr std::uint32_t kDosKept = 0x01 | 0x02 | 0x04 | 0x20;  // read-only, hidden, system, archive

// A raw inflate stream (no zlib or gzip wrapper), ended when the object goes.
class RawInflate {
public:
    RawInflate() {
        // Negative window bits select raw deflate data; any failure to initialise is raised as
        // bad_alloc.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
    }
    ~RawInflate() { inflateEnd(&stream_); }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
};

// Counts and checks what an entry produces: never more than its directory size.
class EntryOutput {
public:
    // Keeps references to entry and write, so it must not outlive them; the CRC starts at zlib's
    // initial value.
    EntryOutput(const ZipEntry& entry, const std::function<void(std::string_view)>& write)
        : entry_(entry), write_(write), crc_(crc32(0, nullptr, 0)) {}

    void Add(const unsigned char* data, std::size_t count) {
        if (count == 0) return;
        // produced_ never exceeds entry_.size, so the subtraction cannot wrap, and the check runs
        // before write, so no byte past the directory size is handed over.
        if (count > entry_.size - produced_) Fail(ZipFault::Damaged, "holds more data than its directory entry says");
        produced_ += count;
        crc_ = crc32_z(crc_, data, count);
        write_(std::string_view(reinterpret_cast<const char*>(data), count));
    }
    void Finish() const {
        // Size is checked before CRC, so a short entry reports Damaged rather than
        // ChecksumMismatch.
        if (produced_ != entry_.size) Fail(ZipFault::Damaged, "holds less data than its directory entry says");
        if (crc_ != entry_.crc32) Fail(ZipFault::ChecksumMismatch, "fails its CRC-32 check");
    }
    [[noreturn]] void Fail(ZipFault fault, const std::string& what) const {
        throw ZipError(fault, "entry " + entry_.name + " " + what);
    }

private:
    const ZipEntry& entry_;
    const std::function<void(std::string_view)>& write_;
    std::uint64_t produced_ = 0;
    unsigned long crc_;
};

}  // namespace

// Without a backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole name is
// returned.
std::string ZipEntry::FileName() const { return name.substr(name.find_last_of('\\') + 1); }

bool ZipEntry::IsFolder() const {
    // Either a trailing backslash or the DOS folder attribute marks a folder.
    return (!name.empty() && name.back() == '\\') || (externalAttributes & kDosFolder) != 0;
}

bool ZipEntry::IsSymbolicLink() const {
    return (madeBy >> 8) == kHostUnix && ((externalAttributes >> 16) & kUnixTypeMask) == kUnixLink;
}

std::uint32_t ZipEntry::FileAttributes() const {
    std::uint32_t attributes = externalAttributes & kDosKept;
    const std::uint32_t unixMode = externalAttributes >> 16;
    // Read-only is added only for a Unix entry whose non-zero mode lacks owner write: mode 0644
    // keeps the stored DOS bits, 0444 adds read-only.
    if ((madeBy >> 8) == kHostUnix && unixMode != 0 && (unixMode & kUnixOwnerWrite) == 0)
        attributes |= kDosReadOnly;
    return attributes;
}

ZipArchive ZipArchive::Open(const std::string& path) {
    // The directory is read before returning, so every archive handed out has entries_ filled and
    // directoryOffset_ set for DataOffset.
    ZipArchive archive(path, platform::File::Open(path, platform::FileAccess::Read, platform::FileShare::Read,
                                                  platform::FileCreation::OpenExisting));
    archive.ReadDirectory();
    return archive;
}

void ZipArchive::ExtractEntry(const ZipEntry& entry, const std::function<void(std::string_view)>& write) {
    EntryOutput output(entry, write);
    if (entry.IsEncrypted()) output.Fail(ZipFault::Unsupported, "is encrypted");
    if (entry.method != kStored && entry.method != kDeflated)
        output.Fail(ZipFault::Unsupported, "uses compression method " + std::to_string(entry.method));
    // DataOffset reads the local header and so moves the file; its result is computed before this
    // Seek places the file at the entry's data.
    file_.Seek(static_cast<std::int64_t>(DataOffset(entry)));
    // The buffers are sized on each call but kept as members, so later extractions reuse the
    // memory.
    input_.resize(kChunkBytes);
    output_.resize(kChunkBytes);
    std::uint64_t unread = entry.compressedSize;
    const auto readInput = [&] {
        // Reads at most what is left of compressedSize, so streaming never runs into the next
        // record; a read of 0 bytes means the file ended early.
        const std::size_t count = file_.Read(input_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(unread, kChunkBytes)));
        if (count == 0) output.Fail(ZipFault::Damaged, "is cut short");
        unread -= count;
        return count;
    };

    if (entry.method == kStored || (entry.compressedSize == 0 && entry.size == 0)) {
        // Stored data, or an empty entry that some archivers mark deflated without any data.
        if (entry.compressedSize != entry.size) output.Fail(ZipFault::Damaged, "is stored with two different sizes");
        while (unread > 0) {
            const std::size_t count = readInput();
            output.Add(input_.data(), count);
        }
        output.Finish();
        return;
    }

    RawInflate inflater;
    z_stream& stream = inflater.Stream();
    for (;;) {
        // New input is read only once inflate has used all of the last chunk; running out of input
        // before the stream ends means the data is cut short.
        if (stream.avail_in == 0) {
            if (unread == 0) output.Fail(ZipFault::Damaged, "is cut short");
            stream.avail_in = static_cast<uInt>(readInput());
            stream.next_in = input_.data();
        }
        stream.next_out = output_.data();
        // The output buffer is reset on every pass, and whatever inflate wrote into it is passed
        // on at once.
        stream.avail_out = static_cast<uInt>(output_.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        output.Add(output_.data(), output_.size() - stream.avail_out);
        if (result == Z_STREAM_END) break;
        // Z_BUF_ERROR only means no progress with the current buffers; the loop then feeds more
        // input, or fails as cut short when none remains.
        if (result != Z_OK && result != Z_BUF_ERROR) output.Fail(ZipFault::Damaged, "holds damaged compressed data");
    }
    // Compressed bytes after the stream end are not read; the size and CRC of the output decide.
    output.Finish();
}

}  // namespace vu
