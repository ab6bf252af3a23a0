// The differential patch stage: the batch that the patch list in the package folder describes,
// applied to the working folder. Listed files are patched by the patch engine, new files moved
// into place and unwanted ones deleted; the package and scratch folders go once all of it
// succeeded. A failing item does not stop the batch: the latest failure is raised at its end.

#include "job/download_thread.h"
#include "job/job_files.h"

#include <exception>
#include <optional>

#include "context/work_paths.h"
#include "engines/patch_engine.h"
#include "job/error_update.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/folder_tree.h"
#include "support/ini_file.h"
#include "support/path_helpers.h"

namespace vu {

namespace {

// Created below the working folder at the start of the stage, and deleted with the package folder
// once the stage succeeds.
constexpr char kScratchFolder[] = "tmp";
constexpr char kPatchListName[] = "diff_LS.dat";
constexpr char kPatchSection[] = "Patch";
constexpr char kResultSection[] = "Result";
constexpr char kNewSection[] = "New";
constexpr char kDeleteSection[] = "Del";

void LogPatchLine(const std::string& text, bool enabled = true) {
    WriteDiagnosticLog(text, enabled, kPatchDiagnosticLogName);
}

// Empty once surrounding blanks and control characters are gone.
bool IsBlank(const std::string& value) {
    for (const char c : value) {
        // Every byte at or below a space counts as blank, so a value of only tabs and spaces is
        // skipped like an empty one. The unsigned cast keeps bytes above 0x7F from counting as
        // blank.
        if (static_cast<unsigned char>(c) > ' ') return false;
    }
    return true;
}

// Returns the key names of one section of the patch list, in the order ReadSection gives them.
std::vector<std::string> KeysOf(TIniFile& list, const char* section) {
    std::vector<std::string> keys;
    list.ReadSection(section, keys);
    return keys;
}

// Unloads the patch engine when the batch leaves, whichever way it leaves.
struct PatchEngineLease {
    PatchEngineLease() = default;
    PatchEngineLease(const PatchEngineLease&) = delete;
    PatchEngineLease& operator=(const PatchEngineLease&) = delete;
    // Because unloading happens in the destructor, an early return or an exception from an item
    // still unloads an engine that was loaded.
    ~PatchEngineLease() { UnloadPatchEngine(); }
};

}  // namespace

// Holds only the latest failure of the batch: each Set overwrites the code and message of the one
// before.
struct DiffPatchFailure {
    bool failed = false;
    StatusCode code = 0;
    std::string message;

    void Set(StatusCode failureCode, const std::string& failureMessage) {
        failed = true;
        code = failureCode;
        message = failureMessage;
    }
};

bool TDownloadThread::ApplyDiffPatches() {
    // When the switch is off, the stage is skipped and reported as completed.
    if (!SwitchIsOn(Request().DiffPatch)) return true;
    LogPatchLine("DiffPatch Start...");
    const std::string workDir = WorkDir();
    // The scratch folder is made before the list is looked for, so it exists even when the stage
    // returns early.
    platform::MakeFoldersBelow(workDir, workDir + kScratchFolder);
    const std::string packageFolder = workDir + kPackageFolderName;
    const std::string listPath = packageFolder + "\\" + kPatchListName;
    // Without a package folder or patch list the stage returns false without raising. Unless a
    // stop was requested, the job goes on to its next stage.
    if (!platform::FolderExists(packageFolder) || !platform::FileExists(listPath)) return false;

    // The engine is loaded before the lease exists, so a failed load is never followed by an
    // unload.
    if (!LoadPatchEngine()) {
        SetErrorCode(status::kFailed);
        LogPatchLine("not LoadVEKDll");
        AddCurrentErrorLine("Cannot LoadVEKDll, filename: " + listPath);
        throw ErrorUpdate(message::kPatchFunctionMissing, status::kFailed);
    }
    DiffPatchFailure failure;
    std::vector<std::string> deleteKeys;
    {
        const PatchEngineLease engine;
        Notify(status::kPatchBegin, 0, 0, nullptr);
        TIniFile list(listPath);
        const std::vector<std::string> patchKeys = KeysOf(list, kPatchSection);
        const std::vector<std::string> newKeys = KeysOf(list, kNewSection);
        // The delete keys are read while the list is open, and used only after the engine has been
        // unloaded.
        deleteKeys = KeysOf(list, kDeleteSection);
        // On a stop request this returns before any failure is raised, and the lease still unloads
        // the engine.
        if (!PatchListedFiles(list, patchKeys, workDir, failure)) return false;
        if (!MoveListedFiles(list, newKeys, workDir, failure)) return false;
    }
    // The files already patched or moved stay so; the package stays for the next job.
    if (failure.failed) throw ErrorUpdate(failure.message, failure.code);

    // Deletions run only after every patch and move succeeded. A listed name that ListedPath
    // refuses, or a file that no longer exists, is skipped.
    for (const std::string& key : deleteKeys) {
        const std::optional<std::string> path = ListedPath(workDir, key);
        if (!path || !platform::FileExists(*path)) continue;
        ClearReadOnly(*path);
        platform::RemoveFileBelow(workDir, *path);
    }
    // A folder that fails the link check is reported and left in place, and the stage still ends
    // with success.
    for (const char* const folderName : {kScratchFolder, kPackageFolderName}) {
        const std::string folder = workDir + folderName;
        if (platform::ReachedWithoutLinks(workDir, folder)) {
            DeleteFolderTree(folder + "\\", true);
        } else {
            ReportLinkedPath(folder);
        }
    }
    Notify(status::kPatchEnd, 0, 0, nullptr);
    return true;
}

std::optional<std::string> TDownloadThread::ListedPath(const std::string& workDir,
                                                       const std::string& listed) {
    if (!IsContainedRelativePath(listed)) {
        // Logged like a refused package list line, but not counted as one: the patch list's
        // own failures are its stage's.
        const std::string line = "Path leaving the working folder in the patch list: " + listed;
        AddJobLogLine(line);
        AddCurrentErrorLine(line);
        return std::nullopt;
    }
    const std::string path = SlashToBackslash(workDir + listed);
    // A path the check rejects is reported and gives no path, like a name that leaves the working
    // folder.
    if (!platform::ReachedWithoutLinks(workDir, path)) {
        ReportLinkedPath(path);
        return std::nullopt;
    }
    return path;
}

bool TDownloadThread::PatchListedFiles(TIniFile& list, const std::vector<std::string>& keys,
                                       const std::string& workDir, DiffPatchFailure& failure) {
    // The item numbers passed to Notify run from 1 to count, for example 2 of 5 for the second
    // key.
    const auto count = static_cast<std::int32_t>(keys.size());
    for (std::int32_t index = 0; index < count; ++index) {
        if (StopIsRequested()) return false;
        const std::string& key = keys[static_cast<std::size_t>(index)];
        const std::string value = list.ReadString(kPatchSection, key, "");
        // A key with a blank value is skipped without a notification and does not count as a
        // failure.
        if (IsBlank(value)) continue;
        const std::optional<std::string> source = ListedPath(workDir, key);
        // The key names the file to patch and the value names the patch file, both relative to the
        // working folder.
        const std::optional<std::string> patch = ListedPath(workDir, value);
        if (!source || !patch) {
            failure.Set(status::kPatchFailed, "");
            continue;
        }
        // The Result section gives, under the same key, the digest to record once the item
        // succeeds.
        const std::string digest = list.ReadString(kResultSection, key, "");
        LogPatchLine("[Org/Diff]" + *source + "/" + *patch, false);
        Notify(status::kPatchItem, index + 1, count, source->c_str());
        std::int32_t result = 0;
        try {
            // An exception from the engine marks the item as failed, and the batch moves on to the
            // next key.
            result = PatchPkg(*source, *patch);
        } catch (const std::exception& error) {
            SetErrorCode(status::kPatchFailed);
            LogPatchLine("[PatchPkg Err]" + *source + "/" + *patch);
            LogPatchLine(error.what());
            AddCurrentErrorLine("[PatchPkg Err:" + std::string(error.what()) + "] " + *source +
                                *patch);
            failure.Set(status::kPatchFailed, error.what());
            continue;
        }
        // This result gets its own error line. Whether the item counts as failed is still decided
        // by the sign test below.
        if (result == kPatchPathTooLong) {
            SetErrorCode(status::kPatchFailed);
            AddCurrentErrorLine(PatchPathRefusal(*source, *patch));
        }
        LogPatchLine("[Result]" + std::to_string(result) + "|" + *source + "/" + *patch, false);
        AppendPatchResult(workDir, PatchResultLine(result, *source, *patch));
        // A negative result fails the item. Zero or above succeeds, and only then is a listed
        // digest written to the file list, under the value's name.
        if (result < 0) {
            failure.Set(status::kPatchFailed, "");
        } else if (!digest.empty()) {
            FileListIni->WriteString(kFileRecordSection, value, digest);
        }
    }
    return true;
}

bool TDownloadThread::MoveListedFiles(TIniFile& list, const std::vector<std::string>& keys,
                                      const std::string& workDir, DiffPatchFailure& failure) {
    const auto count = static_cast<std::int32_t>(keys.size());
    for (std::int32_t index = 0; index < count; ++index) {
        if (StopIsRequested()) return false;
        const std::string& key = keys[static_cast<std::size_t>(index)];
        // Here the value is the new file and the key its destination, the reverse of the roles in
        // the Patch section.
        const std::string value = list.ReadString(kNewSection, key, "");
        if (IsBlank(value)) continue;
        Notify(status::kPatchItem, index + 1, count, value.c_str());
        const std::optional<std::string> from = ListedPath(workDir, value);
        const std::optional<std::string> to = ListedPath(workDir, key);
        if (!from || !to) {
            failure.Set(status::kPatchFailed, value);
            continue;
        }
        // The old target is moved aside to this name while the new file takes its place.
        if (const std::string backup = *to + ".bak";
            !platform::ReachedWithoutLinks(workDir, backup)) {
            ReportLinkedPath(backup);
            failure.Set(status::kPatchFailed, value);
            continue;
        }
        // A missing source ends the loop with break rather than continue. The remaining moves are
        // not tried, yet true is returned, so the caller raises the failure.
        if (!platform::FileExists(*from)) {
            LogPatchLine("[(Copy)ErrNoFile]" + *from);
            failure.Set(status::kPatchSourceMissing, value);
            break;
        }
        platform::MakeFoldersBelow(workDir, FolderOfPath(*to));
        ClearReadOnly(*to);
        // A result below 1 is a failure. The unsigned cast makes a negative code print as a large
        // number, for example -1 as 4294967295.
        const std::int32_t moved = MoveFileOver(*from, *to);
        if (moved < 1) {
            LogPatchLine("[(Copy)Err]" + *from + "->" + *to + "[" +
                         std::to_string(static_cast<std::uint32_t>(moved)) + "]");
            failure.Set(status::kPatchFailed, value);
        }
    }
    return true;
}

}  // namespace vu
