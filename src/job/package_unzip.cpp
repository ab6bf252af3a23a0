#include "job/package_unzip.h"

#include <exception>
#include <vector>

#include "context/work_paths.h"
#include "job/file_info.h"
#include "platform/file_system.h"
#include "support/file_helpers.h"
#include "support/folder_tree.h"
#include "support/path_helpers.h"
#include "support/text_compare.h"
#include "support/unzip_to_folder.h"

namespace vu {

namespace {

// Where the entries named like the module or the host are unpacked a second time, to be copied
// from: the cache folder's "\temp\" (the two backslashes that meet stay in the text).
std::string PendingCopyScratch(const WorkPathValues& paths) {
    return paths.cacheDir + "\\temp\\";
}

}  // namespace

UnzipOutcome UnzipPackage(const std::string& archivePath, const std::string& destinationPath) {
    UnzipOutcome outcome;
    if (!platform::FileExists(archivePath)) return outcome;
    const WorkPathValues paths = CurrentWorkPaths();
    try {
        ZipArchive archive = ZipArchive::Open(archivePath);
        UnzipOptions options;
        options.onStartFile = &TUnzipEvt::OnStartFile;
        UnzipToFolder(archive, paths.workDir, FolderOfPath(destinationPath), options);
        if (!archive.Entries().empty()) outcome.firstEntry = archive.Entries().front().name;

        // The running module and host cannot be replaced in place: such entries also become
        // pending copies that the next load swaps in.
        const std::string moduleName = FileNamePart(paths.modulePath);
        const std::string hostName = FileNamePart(paths.hostPath);
        const auto isRunningFile = [&](const ZipEntry& entry) {
            const std::string name = entry.FileName();
            return !name.empty() && (SameText(name, moduleName) || SameText(name, hostName));
        };
        std::vector<std::string> pending;
        for (const ZipEntry& entry : archive.Entries()) {
            if (isRunningFile(entry)) pending.push_back(entry.FileName());
        }
        if (!pending.empty()) {
            const std::string scratch = PendingCopyScratch(paths);
            options.select = isRunningFile;
            UnzipToFolder(archive, paths.workDir, scratch, options);
            for (const std::string& name : pending) {
                const std::string copy = scratch + name;
                if (!platform::FileExists(copy)) continue;
                ClearReadOnly(copy);
                CopyFileIntoPlace(paths.workDir, copy,
                                  paths.workDir + ReplaceExtension(name, kUpdateExtension));
            }
            DeleteFolderTree(scratch, true);
        }
        outcome.ok = true;
    } catch (const std::exception& error) {
        outcome.errorText = error.what();
    }
    return outcome;
}

}  // namespace vu
