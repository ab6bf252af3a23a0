/*
 * Unpacks a ZIP archive in two passes. PlanEntries checks every entry and computes each target and
 * parent folder without touching the disk, then UnzipToFolder creates folders and writes files in
 * plan order. Each file goes through OpenTarget, which retries once after clearing the read-only
 * attribute, and WriteEntry, which streams the entry's data into it and deletes the partial file
 * on failure. Symbolic links and targets that cannot be opened are recorded as skipped rather than
 * raised.
 */
#include "support/unzip_to_folder.h"

#include <optional>

#include "platform/file_system.h"
#include "platform/system_error.h"
#include "support/file_helpers.h"
#include "support/zip_entry_name.h"

namespace vu {
namespace {

struct PlannedEntry {
    const ZipEntry* entry;
    std::string target;  // full path
    std::string parent;  // the folder holding it, ending with "\"
};

std::string Joined(const std::vector<std::string>& components, std::size_t count) {
    std::string path;
    // Joins the first count components with backslashes and no trailing one; count 0 gives empty
    // text.
    for (std::size_t i = 0; i < count; ++i) path += components[i] + (i + 1 < count ? "\\" : "");
    return path;
}

bool IsSelected(const UnzipOptions& options, const ZipEntry& entry) {
    return !options.select || options.select(entry);
}

// Every check that can refuse the archive before anything is written.
std::vector<PlannedEntry> PlanEntries(const ZipArchive& archive, const std::string& folder,
                                      const UnzipOptions& options) {
    // Example: a 1 MiB archive may unpack to 100 MiB plus 64 MiB, 164 MiB in all.
    const std::uint64_t cap = archive.FileSize() * kZipMaxExpansion + kZipExpansionAllowance;
    std::uint64_t total = 0;
    std::vector<PlannedEntry> plan;
    for (const ZipEntry& entry : archive.Entries()) {
        const auto components = ContainedEntryPath(entry.name);
        // Names are checked before selection, so one unsafe name refuses the archive even when its
        // entry would be left out.
        if (!components)
            throw ZipError(ZipFault::UnsafeName, "entry " + entry.name + " would be written outside the destination folder");
        if (!IsSelected(options, entry)) continue;
        if (!entry.IsFolder() && !entry.IsSymbolicLink()) {
            if (entry.IsEncrypted()) throw ZipError(ZipFault::Unsupported, "entry " + entry.name + " is encrypted");
            if (entry.method != 0 && entry.method != 8)
                throw ZipError(ZipFault::Unsupported, "entry " + entry.name + " uses compression method " + std::to_string(entry.method));
            // Comparing against cap - total instead of total + size cannot wrap, since total never
            // passes cap.
            if (entry.size > cap - total)
                throw ZipError(ZipFault::TooLarge, "the archive would unpack to more than " + std::to_string(kZipMaxExpansion) +
                                                       " times its size (" + std::to_string(cap) + " bytes)");
            total += entry.size;
        }
        const std::size_t parentCount = entry.IsFolder() ? components->size() : components->size() - 1;
        std::string parent = folder + Joined(*components, parentCount);
        if (parentCount > 0) parent += '\\';
        plan.push_back({&entry, folder + Joined(*components, components->size()), std::move(parent)});
    }
    return plan;
}

void MakeFolders(const std::string& root, const std::string& folder) {
    if (!platform::MakeFoldersBelow(root, folder)) platform::ThrowLastError("Cannot create folder " + folder);
}

// The target opened for writing; none when it cannot be created (the caller skips the entry).
std::optional<platform::File> OpenTarget(const std::string& root, const std::string& target, std::uint32_t& error) {
    const auto open = [&] {
        return platform::File::TryOpenBelow(root, target, platform::FileAccess::Write, platform::FileShare::None,
                                            platform::FileCreation::CreateAlways, error);
    };
    auto file = open();
    // Any failure other than a link on the path gets one more try after the read-only attribute is
    // cleared; the second error is what the caller records.
    if (!file && error != platform::OsErrorCode(platform::OsError::LinkOnPath)) {
        ClearReadOnly(target);
        file = open();
    }
    // A link on the target's path raises instead of being skipped, so it stops the whole unpack.
    if (!file && error == platform::OsErrorCode(platform::OsError::LinkOnPath))
        throw platform::SystemError(error, "Cannot write " + target);
    return file;
}

// Writes the entry's data into the opened target, then gives it the entry's attributes. A
// failure deletes the partly written file, once it is closed.
void WriteEntry(ZipArchive& archive, const ZipEntry& entry, const std::string& root, const std::string& target,
                platform::File&& opened) {
    try {
        // Moving the file into this scope destroys it before the catch runs, so the partial file
        // is closed by the time it is removed.
        platform::File file = std::move(opened);
        archive.ExtractEntry(entry, [&file](std::string_view data) { file.Write(data.data(), data.size()); });
        file.Close();
    } catch (...) {
        platform::RemoveFileBelow(root, target);
        throw;
    }
    const std::uint32_t attributes = entry.FileAttributes();
    // An entry with no stored attributes still gets the archive attribute.
    platform::WriteAttributes(target, attributes != 0 ? attributes : platform::kAttributeArchive);
}

}  // namespace

void TUnzipEvt::OnStartFile(const ZipEntry& /*entry*/, const std::string& targetPath, bool& /*skip*/) {
    ClearReadOnly(targetPath);
}

UnzipResult UnzipToFolder(ZipArchive& archive, const std::string& root, const std::string& folder,
                          const UnzipOptions& options) {
    const std::vector<PlannedEntry> plan = PlanEntries(archive, folder, options);
    // Made first, so the destination exists even when the plan is empty or every entry is skipped.
    MakeFolders(root, folder);
    UnzipResult result;
    for (const PlannedEntry& planned : plan) {
        const ZipEntry& entry = *planned.entry;
        // Parent folders are made for every planned entry, including links and entries the handler
        // then skips.
        MakeFolders(root, planned.parent);
        if (entry.IsFolder()) continue;
        if (entry.IsSymbolicLink()) {
            result.skipped.push_back({planned.target, UnzipSkip::SymbolicLink});
            continue;
        }
        bool skip = false;
        if (options.onStartFile) options.onStartFile(entry, planned.target, skip);
        if (skip) continue;
        std::uint32_t error = 0;
        auto file = OpenTarget(root, planned.target, error);
        if (!file) {
            result.skipped.push_back({planned.target, UnzipSkip::TargetNotCreated, error});
            continue;
        }
        WriteEntry(archive, entry, root, planned.target, std::move(*file));
        ++result.filesWritten;
    }
    return result;
}

bool IsSingleEntryArchive(const std::string& path) {
    ClearReadOnly(path);
    if (!platform::FileExists(path)) return false;
    try {
        // Any std::exception from opening or reading the directory counts as not a single-entry
        // archive.
        return ZipArchive::Open(path).Entries().size() == 1;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vu
