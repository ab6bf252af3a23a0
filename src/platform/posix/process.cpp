/*
 * Starts child programs on POSIX through posix_spawn and describes the running program from
 * /proc/self. Start splits a Windows-style command line, maps the program path to native
 * separators and spawns it in the working folder with the current environment. StartScript does
 * the same for /bin/sh and the script. A Process holds the child's pid as its handle, with 0
 * meaning no child. WaitForExit reaps the child and folds its wait status into a 32-bit code.
 */
#include "platform/process.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/path_mapping.h"
#include "platform/system_error.h"
#include "text/ascii.h"
#include "text/shell_quote.h"

// The current environment, passed to posix_spawn so the child gets the parent's variables.
extern char** environ;

namespace vu::platform {
namespace {

// Splits a Windows-style command line into arguments: blanks separate them except inside
// double quotes, and the quotes themselves are dropped.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false;
    bool inArgument = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts an argument even if nothing follows it, so "" yields one empty
            // argument. Example: "a b"c d gives the two arguments a bc and d.
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // std::exchange hands the text over and leaves current empty; further blanks push
            // nothing because inArgument is now false.
            if (inArgument) arguments.push_back(std::exchange(current, {}));
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    // The last argument has no blank after it to end it.
    if (inArgument) arguments.push_back(current);
    return arguments;
}

// Destroys the file actions on every return path of Spawn; copying is deleted so they are never
// destroyed twice.
struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

std::optional<pid_t> Spawn(std::vector<std::string> arguments, const std::string& workingFolder) {
    std::vector<char*> argv;
    // argv points into the strings Spawn owns by value, so the pointers stay valid through
    // posix_spawn; the list must end with nullptr.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    SpawnActions spawn;
    const std::string folder = NativePath(workingFolder);
    // The chdir takes place in the child before the program starts; an empty folder leaves the
    // child in the parent's current folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&spawn.actions, folder.c_str());
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv.front(), &spawn.actions, nullptr, argv.data(), environ);
    if (error != 0) {
        // posix_spawn returns its error rather than setting errno, so it is copied there for
        // LastErrorCode.
        errno = error;
        return std::nullopt;
    }
    // posix_spawn reports a failed exec only through the child's exit status 127.
    return pid;
}

}  // namespace

std::optional<Process> Process::Start(const std::string& commandLine,
                                      const std::string& workingFolder, bool /*showWindow*/,
                                      bool /*inheritHandles*/) {
    std::vector<std::string> arguments = SplitCommandLine(commandLine);
    // An empty or all-blank line names no program.
    if (arguments.empty()) return std::nullopt;
    // Only the program path is mapped, because posix_spawn does not search PATH; the other
    // arguments pass on unchanged.
    arguments.front() = NativePath(arguments.front());
    const auto pid = Spawn(std::move(arguments), workingFolder);
    if (!pid) return std::nullopt;
    return Process(*pid);
}

std::optional<Process> Process::StartScript(const std::string& scriptPath,
                                            const std::string& workingFolder) {
    const auto pid = Spawn({"/bin/sh", NativePath(scriptPath)}, workingFolder);
    if (!pid) return std::nullopt;
    return Process(*pid);
}

Process::Process(Process&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) handle_ = std::exchange(other.handle_, 0);
    return *this;
}

// A child that was never waited for is reaped here so it does not linger as a zombie.
Process::~Process() {
    if (handle_ != 0) ::waitpid(static_cast<pid_t>(handle_), nullptr, WNOHANG);
}

std::uint32_t Process::WaitForExit() {
    int status = 0;
    for (;;) {
        // A wait cut short by a signal fails with EINTR and is retried; any other failure throws.
        if (::waitpid(static_cast<pid_t>(handle_), &status, 0) >= 0) break;
        if (errno != EINTR) ThrowLastError("Cannot wait for a process");
    }
    // The child is reaped, so the destructor must not wait for a pid the system may reuse.
    handle_ = 0;
    if (WIFEXITED(status)) return static_cast<std::uint32_t>(WEXITSTATUS(status));
    // A child killed by a signal gets the high bit plus the signal number, for example 9 gives
    // 0x80000009, which no normal exit code (0 to 255) can equal.
    return 0x80000000u | static_cast<std::uint32_t>(WTERMSIG(status));
}

std::string ProgramFileName(const std::string& name) {
    constexpr std::string_view kWindowsSuffix = ".exe";
    // Example: "Setup.EXE" becomes "Setup"; a name that is only ".exe" stays as it is rather than
    // becoming empty.
    if (name.size() <= kWindowsSuffix.size() || !EndsWithIgnoringAsciiCase(name, kWindowsSuffix))
        return name;
    return name.substr(0, name.size() - kWindowsSuffix.size());
}

std::string HostExecutablePath() {
    std::vector<char> buffer(4096);
    // readlink adds no NUL, so the text is built from the returned length; a failure gives an
    // empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return {};
    return CorePath(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

ScriptKind CommandScriptKind() { return ScriptKind::Shell; }

std::string OwnCommandLine() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Arguments end with NUL each; the first is replaced by the executable's full path, so that
    // the line does not depend on the folder or the search path it was started from.
    std::string line = QuoteForShell(NativePath(HostExecutablePath()));
    const std::size_t firstEnd = raw.find('\0');
    // An empty file has no NUL, so start is past the end and the line holds only the executable's
    // path.
    std::size_t start = firstEnd == std::string::npos ? raw.size() : firstEnd + 1;
    while (start < raw.size()) {
        std::size_t end = raw.find('\0', start);
        if (end == std::string::npos) end = raw.size();
        line += ' ';
        // Example: "prog\0-x\0a b\0" gives the path, then the quoted "-x" and "a b"; the final NUL
        // ends the loop without an empty argument.
        line += QuoteForShell(std::string_view(raw).substr(start, end - start));
        start = end + 1;
    }
    return line;
}

// Process 0 is the caller itself; a lower nice value means a higher priority.
bool RaiseOwnPriority() { return ::setpriority(PRIO_PROCESS, 0, -10) == 0; }

// A waiting parent sees only the low 8 bits of the code.
void EndOwnProcess(std::uint32_t exitCode) { ::_exit(static_cast<int>(exitCode)); }

}  // namespace vu::platform
