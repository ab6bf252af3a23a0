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

}  // namespace vu::platform
