#pragma once
// Starting programs, waiting for them, and the running program's own identity.

#include <cstdint>
#include <optional>
#include <string>

namespace vu::platform {

class Process {
public:
    using Handle = std::intptr_t;

    // Starts a program from a Windows-style command line (the program path first, in double
    // quotes when it holds spaces) in the working folder, with the parent's environment. Hidden
    // without a console window unless showWindow is set. The child inherits the parent's
    // inheritable handles only with inheritHandles (on POSIX every descriptor without
    // close-on-exec is inherited either way). None when the start fails.
    static std::optional<Process> Start(const std::string& commandLine,
                                        const std::string& workingFolder, bool showWindow,
                                        bool inheritHandles = false);
    // Starts the system's command interpreter on a script written in its language (see
    // CommandScriptKind) that lies in the working folder, in that folder, without a window and
    // without inherited handles: on Windows cmd.exe from the system folder with
    // "/D /V:OFF /C" and the script's bare name (so no character of the folder's path can
    // expand on its command line), on POSIX /bin/sh with the script's path. None when the
    // start fails.
    static std::optional<Process> StartScript(const std::string& scriptPath,
                                              const std::string& workingFolder);

    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process();

    // Blocks until the program ends and returns its exit code.
    std::uint32_t WaitForExit();

private:
    explicit Process(Handle handle) : handle_(handle) {}
    Handle handle_;
};

// The file name under which a program named in the Windows form ("Setup.exe") lies on this
// system: unchanged on Windows; on POSIX without its ".exe" (any case).
std::string ProgramFileName(const std::string& name);

// Full path of the running program's executable file.
std::string HostExecutablePath();

// The language of the scripts StartScript runs: batch files for cmd on Windows, sh on POSIX.
enum class ScriptKind { Batch, Shell };
ScriptKind CommandScriptKind();

// The running process's command line as the system reports it. On Windows, the text the
// process was started with. On POSIX, where a process has arguments rather than one line, the
// executable's full path followed by the other arguments, each quoted for sh and joined by
// blanks, so that sh runs the same program with the same arguments.
std::string OwnCommandLine();

// Raises the running process's scheduling priority (high priority class on Windows; a lower
// nice value on POSIX, which needs the privilege to do so). False when the system refuses.
bool RaiseOwnPriority();

// Ends the running process at once with the exit code: no library's unload code and no exit
// handler runs, so it may be called while the system's loader is busy with this library.
[[noreturn]] void EndOwnProcess(std::uint32_t exitCode);

}  // namespace vu::platform
