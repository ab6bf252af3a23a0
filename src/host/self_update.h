#pragma once
// The check at load for pending replacements of the host executable and of this module (the
// ".update" copies a job leaves beside them). When one differs from the running file, a script
// that swaps it in once the process has ended and starts the host again is written into the
// working folder and started, and the process ends.

#include <cstdint>
#include <functional>
#include <string>

#include "context/work_paths.h"
#include "platform/process.h"

namespace vu {

// What the check does to the process; tests substitute them, above all the end of the process.
struct SelfUpdateServices {
    std::function<std::string()> ownCommandLine = platform::OwnCommandLine;
    std::function<bool()> raisePriority = platform::RaiseOwnPriority;
    // Starts the script in the folder and lets it run on its own; false when it cannot start.
    std::function<bool(const std::string& scriptPath, const std::string& folder)> startScript =
        [](const std::string& scriptPath, const std::string& folder) {
            return platform::Process::StartScript(scriptPath, folder).has_value();
        };
    std::function<void(std::uint32_t exitCode)> endProcess = platform::EndOwnProcess;
};

enum class SelfUpdateOutcome {
    NothingPending,  // no pending file, or each equals the running file: loading goes on
    Refused,         // a path cannot be written safely into the script: logged, no script
    Ended,           // the script was written and started (or failed to start) and the
                     // process ended; only a substituted endProcess returns here
};

// Runs on the loading thread before the dispatcher window exists. The host's pending file is
// compared with paths.hostPath, the module's with paths.modulePath, by MD5 digest; the script
// is paths.workDir + "update.bat" on Windows ("update.sh" on POSIX), an old read-only one
// replaced. Raises when a digest cannot be computed or the script cannot be written; the
// process then goes on without a replacement.
SelfUpdateOutcome CheckPendingSelfUpdate(const WorkPathValues& paths,
                                         const SelfUpdateServices& services = {});

}  // namespace vu
