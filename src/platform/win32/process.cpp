#include "platform/process.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/system_error.h"

namespace vu::platform {
namespace {

HANDLE AsHandle(Process::Handle handle) { return reinterpret_cast<HANDLE>(handle); }

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

}  // namespace

std::optional<Process> Process::Start(const std::string& commandLine,
                                      const std::string& workingFolder, bool showWindow,
                                      bool inheritHandles) {
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    const DWORD flags = showWindow ? 0 : CREATE_NO_WINDOW;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE, flags, nullptr,
                        workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &info))
        return std::nullopt;
    CloseHandle(info.hThread);
    return Process(reinterpret_cast<Handle>(info.hProcess));
}

std::optional<Process> Process::StartScript(const std::string& scriptPath,
                                            const std::string& workingFolder) {
    // cmd expands "%" in its /C command even between quotes, so the folder, which may hold
    // "%", never appears there: the interpreter starts in the folder and runs the script by
    // its bare name. /D skips the AutoRun commands, /V:OFF keeps "!" literal whatever the
    // registry says. The interpreter is named by its full path, never searched for.
    std::vector<char> system(MAX_PATH);
    const UINT length = GetSystemDirectoryA(system.data(), static_cast<UINT>(system.size()));
    if (length == 0 || length >= system.size()) return std::nullopt;
    const std::string interpreter = std::string(system.data(), length) + "\\cmd.exe";
    const std::size_t nameStart = scriptPath.find_last_of('\\');
    const std::string name = scriptPath.substr(nameStart == std::string::npos ? 0 : nameStart + 1);
    std::string commandLine = "cmd.exe /D /V:OFF /C .\\" + name;
    commandLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, workingFolder.c_str(), &startup, &info))
        return std::nullopt;
    CloseHandle(info.hThread);
    return Process(reinterpret_cast<Handle>(info.hProcess));
}

Process::Process(Process&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        if (handle_ != 0) CloseHandle(AsHandle(handle_));
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

Process::~Process() {
    if (handle_ != 0) CloseHandle(AsHandle(handle_));
}

std::uint32_t Process::WaitForExit() {
    if (WaitForSingleObject(AsHandle(handle_), INFINITE) == WAIT_FAILED)
        ThrowLastError("Cannot wait for a process");
    DWORD code = 0;
    if (!GetExitCodeProcess(AsHandle(handle_), &code)) ThrowLastError("Cannot read an exit code");
    return code;
}

std::string ProgramFileName(const std::string& name) { return name; }

std::string HostExecutablePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

ScriptKind CommandScriptKind() { return ScriptKind::Batch; }

std::string OwnCommandLine() { return GetCommandLineA(); }

bool RaiseOwnPriority() {
    const std::unique_ptr<void, HandleCloser> process(
        OpenProcess(PROCESS_SET_INFORMATION, FALSE, GetCurrentProcessId()));
    return process && SetPriorityClass(process.get(), HIGH_PRIORITY_CLASS) != 0;
}

// TerminateProcess rather than ExitProcess: it sends no unload notification to any library and
// does not wait for the loader, so it ends the process even from inside this library's load.
void EndOwnProcess(std::uint32_t exitCode) {
    TerminateProcess(GetCurrentProcess(), exitCode);
    // Not reached; should the system refuse, the process still must not go on.
    ExitProcess(exitCode);
}

}  // namespace vu::platform
