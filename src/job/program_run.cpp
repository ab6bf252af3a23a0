// The closing stages of a job: the programs of the run list started and waited for, the
// package installer run on the "pkg" folder and judged by its exit code, the kept archives
// deleted, and the logs rolled and the cache pruned.

#include "job/download_thread.h"

#include <exception>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/folder_tree.h"
#include "support/process_helpers.h"

namespace vu {

namespace {

constexpr char kRunRecordSection[] = "Patch";
constexpr char kRunRecordValue[] = "True";
constexpr char kInstallerName[] = "VuUpdatePackage.exe";
constexpr char kInstallerFailed[] = "Patch Error!";
constexpr char kInstallerNotStarted[] = "Run PatchExe failed!";

// True when the path names a file below the working folder, reached by plain names only: no
// "..", no drive or root of its own, and no link on the way that could lead out of it.
bool IsInsideWorkDir(const std::string& workDir, const std::string& path) {
    if (path.size() <= workDir.size() || path.compare(0, workDir.size(), workDir) != 0) return false;
    return IsContainedRelativePath(path.substr(workDir.size())) &&
           platform::ReachedWithoutLinks(workDir, path);
}

// The installer's command line: the program, the working folder without its trailing
// backslash, the package folder, and the reserved word.
std::string InstallerCommandLine(const std::string& workDir, const std::string& installer) {
    const std::string bareWorkDir = workDir.substr(0, workDir.size() - 1);
    return "\"" + installer + "\" \"" + bareWorkDir + "\" \"" + workDir + kPackageFolderName +
           "\" reserved";
}

}  // namespace

bool TDownloadThread::RunDownloadedPrograms() {
    if (RunList.empty()) return false;
    const auto count = static_cast<std::int32_t>(RunList.size());
    const std::string workDir = WorkDir();
    Notify(status::kRunBegin, count, 0, nullptr);
    for (std::int32_t index = 0; index < count; ++index) {
        if (StopIsRequested()) return false;
        const RunListItem& item = RunList[static_cast<std::size_t>(index)];
        // Only the working folder's own programs are run; a path that leads elsewhere is refused.
        if (!IsInsideWorkDir(workDir, item.path)) {
            const std::string line = "[Run Refused]" + item.path + " is outside " + workDir;
            AddJobLogLine(line);
            AddErrorLine(line, status::kFailed);
            WriteDiagnosticLog(line, true);
            continue;
        }
        if (!platform::FileExists(item.path)) continue;
        Notify(status::kRunProgram, index + 1, count, item.path.c_str());
        RunAndWait(item.path, "", true);
        Notify(status::kRunProgramDone, index + 1, count, item.path.c_str());
        if (item.entry != nullptr && item.entry->RunOnce) {
            InstallLogIni->WriteString(kRunRecordSection, FileNamePart(item.entry->LocalName),
                                       kRunRecordValue);
        }
    }
    Notify(status::kRunEnd, count, 0, nullptr);
    return true;
}

void TDownloadThread::RunPackageInstaller() {
    const std::string workDir = WorkDir();
    const std::string packageFolder = workDir + kPackageFolderName;
    const std::string installer = workDir + platform::ProgramFileName(kInstallerName);
    if (!platform::FolderExists(packageFolder) || !platform::FileExists(installer)) return;

    std::string failure;
    auto process = platform::Process::Start(InstallerCommandLine(workDir, installer), workDir,
                                            false, true);
    if (process) {
        SetErrorCode(status::kPatchFailed);
        try {
            const std::uint32_t code = process->WaitForExit();
            const std::string line = std::string(kInstallerName) + " ExitCode:" + std::to_string(code);
            AddJobLogLine(line);
            if (code != 0) {
                AddCurrentErrorLine(line);
                failure = kInstallerFailed;
            }
        } catch (const std::exception&) {
            const std::string line = std::string(kInstallerName) + " GetExitCodeProcess failed!";
            AddJobLogLine(line);
            AddCurrentErrorLine(line);
            failure = kInstallerFailed;
        }
    } else {
        failure = kInstallerNotStarted;
    }
    if (!failure.empty()) AddCurrentErrorLine(failure);
    DeleteFolderTree(packageFolder, true);
    if (!failure.empty()) throw ErrorUpdate(failure, status::kPatchFailed);
}

void TDownloadThread::DeleteKeptArchives() {
    for (const std::string& path : KeptArchives) {
        ClearReadOnly(path);
        platform::RemoveFile(path);
    }
}

void TDownloadThread::FinalCleanup() {
    const WorkPathValues paths = CurrentWorkPaths();
    WriteDiagnosticLog("[CachePath]" + paths.cacheDir, false);
    RollLogFile(paths.workDir + kJobLogName);
    RollLogFile(paths.workDir + kDiagnosticLogName);
    PruneEmptyFolders(paths.cacheDir);
    PruneEmptyFolders(paths.workDir + kPackageFolderName);
}

}  // namespace vu
