/*
 * Decides at load whether a pending copy of the host or of the module must replace the running
 * file, and if so writes and starts the swap script and ends the process. CheckPendingSelfUpdate
 * builds an UpdateScriptPlan from two ScheduledReplacement checks, picks the batch or shell form
 * from the platform's script kind, and hands the plan to the script text builders. Only the shell
 * form first has its paths converted by NativePlan. The text is logged and written by WriteScript.
 * Only then are the priority raise, the script start and the process end called through the
 * substitutable services, in that order.
 */
#include "host/self_update.h"

#include "host/update_script.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_mapping.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/md5.h"

namespace vu {
namespace {

// The replacement when a pending file exists and its content differs from the running file's.
std::optional<PendingReplacement> ScheduledReplacement(const std::string& target,
                                                       const std::string& pending) {
    // An unnamed or absent pending file schedules nothing, and no digest is computed for it.
    if (pending.empty() || !platform::FileExists(pending)) return std::nullopt;
    // A pending copy whose digest equals the running file's is not scheduled, so an unchanged copy
    // never ends the process.
    if (DigestsEqual(FileDigest(pending), FileDigest(target))) return std::nullopt;
    return PendingReplacement{target, pending};
}

// The plan with every path in the system's own form, for a shell script.
UpdateScriptPlan NativePlan(UpdateScriptPlan plan) {
    // Pointers to the two optionals let each scheduled replacement be changed in place on this
    // copy of the plan.
    for (auto* replacement : {&plan.host, &plan.module}) {
        if (!*replacement) continue;
        (*replacement)->target = platform::NativePath((*replacement)->target);
        (*replacement)->pending = platform::NativePath((*replacement)->pending);
    }
    plan.scriptPath = platform::NativePath(plan.scriptPath);
    return plan;
}

void WriteScript(const std::string& path, const std::string& text) {
    // The read-only flag is cleared first so that an old script left behind can be removed and
    // created anew.
    ClearReadOnly(path);
    platform::RemoveFile(path);
    auto file = platform::File::Open(path, platform::FileAccess::Write, platform::FileShare::None,
                                     platform::FileCreation::CreateAlways);
    file.Write(text.data(), text.size());
    file.Close();
}

}  // namespace

SelfUpdateOutcome CheckPendingSelfUpdate(const WorkPathValues& paths,
                                         const SelfUpdateServices& services) {
    UpdateScriptPlan plan;
    plan.host = ScheduledReplacement(paths.hostPath, paths.hostUpdatePath);
    plan.module = ScheduledReplacement(paths.modulePath, paths.moduleUpdatePath);
    if (!plan.host && !plan.module) return SelfUpdateOutcome::NothingPending;

    WriteDiagnosticLog("[DLL]NeedUpdate!", false);
    const bool batch = platform::CommandScriptKind() == platform::ScriptKind::Batch;
    const std::string scriptName = batch ? kBatchScriptName : kShellScriptName;
    const std::string scriptPath = paths.workDir + scriptName;
    plan.restartCommand = services.ownCommandLine();
    plan.scriptPath = scriptPath;

    std::string unsafe;
    const std::optional<std::string> text =
        batch ? BatchScriptText(plan, unsafe) : ShellScriptText(NativePlan(plan), unsafe);
    if (!text) {
        WriteDiagnosticLog("[DLL]" + scriptName + " not written, unsafe text: " + unsafe, true);
        return SelfUpdateOutcome::Refused;
    }
    WriteDiagnosticLog(*text, false);
    WriteScript(scriptPath, *text);

    services.raisePriority();
    // The process ends whether or not the script started: it must not go on with old files.
    services.startScript(scriptPath, paths.workDir);
    services.endProcess(0);
    return SelfUpdateOutcome::Ended;
}

}  // namespace vu
