// The placement stage: each downloaded entry verified and copied into the working folder, or
// unpacked there when it is an archive, then patched when it is marked with a bar; records
// written by entry kind, and the run list and the kept archives collected for the last stages.

#include "job/download_thread.h"

#include <exception>

#include "context/work_paths.h"
#include "engines/patch_engine.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "job/package_unzip.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/folder_tree.h"
#include "support/md5.h"
#include "support/path_helpers.h"
#include "support/text_compare.h"
#include "support/unzip_to_folder.h"

namespace vu {

namespace {

constexpr char kUnzipErrorPrefix[] = "[Unzip Err]";
// This is the first value of a kUnpack notification: 1 while an archive is unpacked, 2 while a
// patch is applied.
constexpr StatusCode kUnpackStep = 1;
constexpr StatusCode kPatchStep = 2;

}  // namespace

// Places the entries of NeedList in order. An entry that the download stage did not mark
// Downloaded ends the job with kFileFailed. A temporary file is removed after its placement unless
// PlaceArchive keeps it. A throw from either placement skips that removal, so their failure paths
// delete what they must themselves. A stop returns false between entries and leaves the later ones
// unplaced.
bool TDownloadThread::PlaceFiles() {
    const auto count = static_cast<std::int32_t>(NeedList.size());
    Notify(status::kPlaceBegin, count, 0, nullptr);
    CurrentIndex = 0;
    const WorkPathValues paths = CurrentWorkPaths();
    for (std::int32_t index = 0; index < count; ++index) {
        if (StopIsRequested()) return false;
        TFileInfo& entry = *NeedList[static_cast<std::size_t>(index)];
        const std::string fileName = FileNamePart(entry.LocalName);
        if (!entry.Downloaded) throw ErrorUpdate(fileName, status::kFileFailed);
        Notify(status::kPlaceFile, index + 1, count, entry.LocalName.c_str());
        const std::string tempPath = paths.cacheDir + entry.LocalName + kTempExtension;
        const bool keep = entry.IsArchive ? PlaceArchive(entry, paths, tempPath)
                                          : (PlacePlainFile(entry, paths, tempPath), false);
        if (!keep) platform::RemoveFileBelow(paths.workDir, tempPath);
        Notify(status::kPlaceFileDone, index + 1, count, entry.LocalName.c_str());
        ++CurrentIndex;
    }
    Notify(status::kPlaceEnd, count, 0, nullptr);
    return true;
}

// Compares the digest of the whole file with the listed one. A mismatching file is deleted, so a
// later download finds no temporary file and starts from nothing.
bool TDownloadThread::TempFileMatches(const TFileInfo& entry, const std::string& workDir,
                                      const std::string& tempPath) {
    const std::string actual = DigestToHex(FileDigest(tempPath));
    if (SameText(actual, entry.Digest)) return true;
    ClearReadOnly(tempPath);
    platform::RemoveFileBelow(workDir, tempPath);
    const std::string line =
        "Md5 Check Error " + actual + "<>" + entry.Digest + " :" + entry.LocalName;
    AddCurrentErrorLine(line);
    WriteDiagnosticLog(line, true);
    AddJobLogLine(line);
    return false;
}

// The key is Name, the RecordNameOf form of the entry name. For a bar entry, a later analysis
// compares the listed digest with this value and skips the entry when the two match.
void TDownloadThread::RecordPlaced(const TFileInfo& entry) {
    FileListIni->WriteString(kFileRecordSection, entry.Name, entry.Digest);
}

// An archive with more than one entry is digest-checked before unpacking; a single-entry archive
// goes to the unzip step unchecked. After a good unpack, a bar entry is patched and then recorded,
// and a single-entry archive is recorded. Any other archive is neither recorded nor deleted: its
// temporary path joins KeptArchives, and true tells PlaceFiles to leave the file where it is.
bool TDownloadThread::PlaceArchive(TFileInfo& entry, const WorkPathValues& paths,
                                   const std::string& tempPath) {
    const std::string fileName = FileNamePart(entry.LocalName);
    const std::string destination = paths.workDir + entry.LocalName;
    try {
        const bool single = IsSingleEntryArchive(tempPath);
        if (!single && !TempFileMatches(entry, paths.workDir, tempPath)) {
            throw ErrorUpdate(fileName, status::kFileFailed);
        }
        WriteDiagnosticLog("[UnzipFile]" + tempPath + "->" + destination, false);
        Notify(status::kUnpack, kUnpackStep, 0, entry.LocalName.c_str());
        const UnzipOutcome unzipped = UnzipPackage(tempPath, destination);
        // This is set before the outcome is tested, so later failures report kUnpackFailed unless
        // a later call sets another code.
        SetErrorCode(status::kUnpackFailed);
        if (!unzipped.ok) {
            WriteDiagnosticLog(kUnzipErrorPrefix + unzipped.errorText, true);
            const std::string line = tempPath + "->" + entry.LocalName + "[UnZip File Failed] " +
                                     unzipped.errorText;
            AddJobLogLine(line);
            AddCurrentErrorLine(line);
            throw ErrorUpdate(fileName, status::kUnpackFailed);
        }
        if (!unzipped.firstEntry.empty() && entry.RunAfter) {
            // The pointer refers to the TFileInfo that NeedList owns, and it stays valid only
            // while NeedList keeps that element.
            RunList.push_back({paths.workDir + unzipped.firstEntry, &entry});
        }
        if (entry.IsPatch) {
            ApplyEntryPatch(entry);
            RecordPlaced(entry);
        } else if (single) {
            RecordPlaced(entry);
        } else {
            KeptArchives.push_back(tempPath);
            return true;
        }
        return false;
    } catch (const ErrorUpdate& error) {
        SetErrorCode(error.Code);
        AddJobLogLine(error.what());
        WriteDiagnosticLog(kUnzipErrorPrefix + std::string(error.what()), true);
        AddErrorLine(kUnzipErrorPrefix + std::string(error.what()) + " File: " + entry.LocalName,
                     error.Code);
        throw ErrorUpdate(error.what(), error.Code);
    } catch (const std::exception& error) {
        SetErrorCode(status::kUnpackFailed);
        WriteDiagnosticLog(kUnzipErrorPrefix + std::string(error.what()), true);
        AddJobLogLine("UnZip File Failed: " + std::string(error.what()));
        AddCurrentErrorLine("UnZip File Failed: " + std::string(error.what()) +
                            " File: " + entry.LocalName);
        throw ErrorUpdate(fileName, status::kUnpackFailed);
    }
}

void TDownloadThread::PlacePlainFile(TFileInfo& entry, const WorkPathValues& paths,
                                     const std::string& tempPath) {
    const std::string fileName = FileNamePart(entry.LocalName);
    SetErrorCode(status::kFailed);
    if (!TempFileMatches(entry, paths.workDir, tempPath)) {
        throw ErrorUpdate(message::kFileDamaged + fileName, status::kFailed);
    }
    std::string destination = paths.workDir + entry.LocalName;
    // Neither the running host nor this module can be replaced while they run: they get a
    // pending copy that the next load swaps in.
    if (SameText(destination, paths.modulePath) || SameText(destination, paths.hostPath)) {
        destination = ReplaceExtension(destination, kUpdateExtension);
        AddCurrentErrorLine("Self Update: " + destination + " File: " + entry.LocalName);
        AddJobLogLine("Self Update: " + destination);
    }
    const std::string folder = FolderOfPath(destination);
    platform::MakeFoldersBelow(paths.workDir, folder);
    ClearReadOnly(folder);
    ClearReadOnly(destination);
    // A return of 0 means the copy succeeded; any other number goes into the failure line as it
    // stands.
    if (const std::uint32_t failure = CopyFileIntoPlace(paths.workDir, tempPath, destination)) {
        const std::string line =
            tempPath + "->" + destination + "[Copy File Failed] " + std::to_string(failure);
        AddJobLogLine(line);
        WriteDiagnosticLog(line, true);
        AddCurrentErrorLine(line);
        throw ErrorUpdate(message::kFileUpdateFailed + fileName, status::kFailed);
    }
    // The run list gets the final destination, which is the pending-copy path when the file
    // replaces the host or the module.
    if (entry.RunAfter) RunList.push_back({destination, &entry});
    if (entry.IsPatch) {
        ApplyEntryPatch(entry);
        RecordPlaced(entry);
    } else if (!entry.RunOnce) {
        RecordPlaced(entry);
    }
}

// Applies the patch file placed at workDir plus LocalName to the file that PatchSourceName names,
// with an engine loaded for this one call. A result line is appended for every result. A negative
// result deletes the cached temporary file and the patch and then raises, because the throw skips
// the removal that PlaceFiles would do.
void TDownloadThread::ApplyEntryPatch(const TFileInfo& entry) {
    if (!LoadPatchEngine()) throw ErrorUpdate(message::kPatchFunctionMissing, status::kFailed);
    Notify(status::kUnpack, kPatchStep, 0, entry.LocalName.c_str());
    const WorkPathValues paths = CurrentWorkPaths();
    const std::string source = paths.workDir + PatchSourceName(entry);
    const std::string patch = paths.workDir + entry.LocalName;
    const std::int32_t result = [&] {
        // Unloaded after the call, also when the engine raised.
        const struct Unload {
            ~Unload() { UnloadPatchEngine(); }
        } unload;
        return PatchPkg(source, patch);
    }();
    // Only this result adds a refusal line to the job log and the error report.
    if (result == kPatchPathTooLong) {
        const std::string refusal = PatchPathRefusal(source, patch);
        AddJobLogLine(refusal);
        AddCurrentErrorLine(refusal);
    }
    AppendPatchResult(paths.workDir, PatchResultLine(result, source, patch));
    SetErrorCode(status::kFailed);
    // The patch file's folder goes with it; a patch lying in the working folder itself would
    // take every installed file along, so only its own file goes then.
    const std::string patchFolder = FolderOfPath(patch);
    const auto removePatch = [&] {
        if (patchFolder.size() > paths.workDir.size()) {
            DeleteFolderTree(patchFolder, true);
        } else {
            platform::RemoveFileBelow(paths.workDir, patch);
        }
    };
    if (result < 0) {
        platform::RemoveFileBelow(paths.workDir, paths.cacheDir + entry.LocalName + kTempExtension);
        removePatch();
        throw ErrorUpdate(message::kPatchApplyFailed + FileNamePart(entry.LocalName),
                          status::kFailed);
    }
    removePatch();
}

}  // namespace vu
