/*
 * Keeps one process-wide set of path texts behind a mutex and derives them from the module's and
 * the host's paths. InitializeWorkPaths fills the set. ResetWorkPaths and ApplyWorkSubDir then
 * move the job folders, and the getters hand out copies taken under the lock. Paths are split
 * through the system ANSI code page, so a two-byte character's second byte is never taken for a
 * separator.
 */
#include "context/work_paths.h"

#include <cstring>
#include <mutex>

#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/module_info.h"
#include "platform/path_mapping.h"
#include "platform/process.h"

namespace vu {

std::atomic<std::int32_t> LimitSpeed{kNoSpeedLimit};
std::atomic<double> CurrentSpeed{0.0};

namespace {

std::mutex pathsLock;
WorkPathValues paths;

// Reads one value under the lock.
std::string Read(std::string WorkPathValues::*field) {
    const std::lock_guard lock(pathsLock);
    return paths.*field;
}

// Offset of the file name part: just after the last "\" or ":" that is a character of its own
// (in a two-byte code page a second byte may be 0x5C).
std::size_t FileNameStart(const std::string& path) {
    // Example: for C:\Client\a.dll the last backslash is at offset 9, so the name starts at 10. A
    // path with neither separator starts at 0.
    const AnsiCharset charset = platform::SystemAnsiCharset();
    std::size_t start = 0;
    for (std::size_t offset = 0; offset < path.size();) {
        const std::size_t length = charset.CharLength(path, offset);
        if (length == 1 && (path[offset] == '\\' || path[offset] == ':')) start = offset + 1;
        offset += length;
    }
    return start;
}

std::string FileNamePart(const std::string& path) { return path.substr(FileNameStart(path)); }
std::string FolderPart(const std::string& path) { return path.substr(0, FileNameStart(path)); }

std::string WithTrailingBackslash(const std::string& folder) {
    return platform::SystemAnsiCharset().EndsWith(folder, '\\') ? folder : folder + '\\';
}

// An empty component does not count, so doubled separators pass.
bool IsDotsAndSpaces(const std::string& component) {
    return !component.empty() && component.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

WorkPathValues CurrentWorkPaths() {
    const std::lock_guard lock(pathsLock);
    return paths;
}

std::string ModulePath() { return Read(&WorkPathValues::modulePath); }
std::string ModuleUpdatePath() { return Read(&WorkPathValues::moduleUpdatePath); }
std::string HostUpdatePath() { return Read(&WorkPathValues::hostUpdatePath); }
std::string BaseWorkDir() { return Read(&WorkPathValues::baseWorkDir); }
std::string WorkDir() { return Read(&WorkPathValues::workDir); }
std::string WorkSubDir() { return Read(&WorkPathValues::workSubDir); }
std::string BaseCacheDir() { return Read(&WorkPathValues::baseCacheDir); }
std::string CacheDir() { return Read(&WorkPathValues::cacheDir); }

std::string ReplaceExtension(const std::string& path, const std::string& extension) {
    const std::size_t nameStart = FileNameStart(path);
    // Example: C:\Client\client.exe with .update gives C:\Client\client.update. In C:\a.b\file the
    // last dot lies before the name start, so the extension is appended: C:\a.b\file.update.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return path + extension;
    return path.substr(0, dot) + extension;
}

void InitializeWorkPaths(const std::string& modulePath, const std::string& hostExecutablePath) {
    WorkPathValues values;
    if (!modulePath.empty()) {
        values.modulePath = modulePath;
        // FolderPart keeps the trailing backslash, so the names below are appended directly.
        values.workDir = FolderPart(modulePath);
    } else {
        values.workDir = FolderPart(hostExecutablePath);
        values.modulePath = values.workDir + kModuleFileName;
    }
    values.moduleUpdatePath = ReplaceExtension(values.modulePath, kUpdateExtension);
    values.cacheDir = values.workDir + kCacheFolderName;
    values.baseWorkDir = values.workDir;
    values.baseCacheDir = values.cacheDir;
    values.hostPath = hostExecutablePath;
    values.hostUpdatePath = ReplaceExtension(hostExecutablePath, kUpdateExtension);
    {
        // All values are built first and published in one assignment, so no reader sees a partly
        // filled set.
        const std::lock_guard lock(pathsLock);
        paths = std::move(values);
    }
    LimitSpeed.store(kNoSpeedLimit);
    CurrentSpeed.store(0.0);
}

void InitializeWorkPaths() {
    InitializeWorkPaths(platform::ModuleFilePath(), platform::HostExecutablePath());
}

void FinalizeWorkPaths() {
    // emptied is declared before the lock, so it is destroyed after the lock is released: the old
    // texts are freed outside it.
    WorkPathValues emptied;
    const std::lock_guard lock(pathsLock);
    std::swap(paths, emptied);
}

void ResetWorkPaths() {
    const std::lock_guard lock(pathsLock);
    paths.workDir = paths.baseWorkDir;
    paths.cacheDir = paths.baseCacheDir;
}

void SetBaseWorkDir(const std::string& folder) {
    // Only the base changes here. The current workDir takes it at the next ResetWorkPaths.
    std::string base = WithTrailingBackslash(folder);
    const std::lock_guard lock(pathsLock);
    paths.baseWorkDir = std::move(base);
}

void ApplyWorkSubDir(const UpdateRequest& request) {
    // ListUrl is a fixed array, so its length is bounded by its size even without a NUL.
    const std::string listUrl(request.ListUrl, strnlen(request.ListUrl, sizeof request.ListUrl));
    const std::size_t hash = listUrl.rfind('#');
    // Without "#" nothing changes, workSubDir included.
    if (hash == std::string::npos) return;
    std::string subDir = listUrl.substr(hash + 1);
    for (char& c : subDir) {
        if (c == '*') c = '\\';
    }
    // A subfolder leading out of the working folder is treated as none.
    if (!IsContainedRelativePath(subDir)) subDir.clear();

    std::string workDir;
    {
        const std::lock_guard lock(pathsLock);
        paths.workSubDir = subDir;
        if (subDir.empty()) return;
        // Appends to the current workDir, so ResetWorkPaths must have run for this job or the
        // subfolders nest.
        paths.workDir = WithTrailingBackslash(paths.workDir + subDir);
        paths.cacheDir = paths.workDir + kCacheFolderName;
        workDir = paths.workDir;
    }
    // A failure shows later, when the job's file operations fail in the missing folder.
    if (!platform::FolderExists(workDir)) platform::MakeFolders(workDir);
}

bool ReplacementTargetName(const std::string& name, std::string& target) {
    if (name.empty()) return false;
    // One snapshot, so both comparisons see the same moment. Example: client.update yields
    // client.exe.
    const WorkPathValues current = CurrentWorkPaths();
    if (platform::SystemAnsiCharset().SameName(name, FileNamePart(current.hostUpdatePath))) {
        target = FileNamePart(current.hostPath);
        return true;
    }
    if (platform::SystemAnsiCharset().SameName(name, FileNamePart(current.moduleUpdatePath))) {
        target = FileNamePart(current.modulePath);
        return true;
    }
    return false;
}

bool IsModulePath(const std::string& path) {
    const std::string modulePath = ModulePath();
    // Empty after FinalizeWorkPaths, when no path is the module.
    if (modulePath.empty()) return false;
    return platform::SystemAnsiCharset().SameName(path, modulePath) ||
           platform::PathIdentity(path) == platform::PathIdentity(modulePath);
}

bool StartsWithPkg(const std::string& name) {
    // Only the first three bytes are compared, through the code page's name rules.
    return name.size() >= 3 && platform::SystemAnsiCharset().SameName(name.substr(0, 3), "pkg");
}

bool IsContainedRelativePath(const std::string& path) {
    // Example: ..\x fails on its first component, a\. .\b fails on its second, and an empty path
    // passes.
    if (!path.empty() && (path.front() == '\\' || path.front() == '/')) return false;
    if (path.find(':') != std::string::npos) return false;
    const AnsiCharset charset = platform::SystemAnsiCharset();
    std::size_t start = 0;
    for (;;) {
        // Separators are searched through the charset, as in FileNameStart. At npos the last
        // component runs to the end of the text.
        const std::size_t end = charset.FindFirstOf(path, "\\/", start);
        if (IsDotsAndSpaces(path.substr(start, end - start))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

}  // namespace vu
