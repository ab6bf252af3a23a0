#pragma once
// The text of the script that swaps pending replacement files in after the process has ended and
// starts the host again. Pure text: writing and starting it is the caller's business.

#include <optional>
#include <string>

namespace vu {

inline constexpr char kBatchScriptName[] = "update.bat";
inline constexpr char kShellScriptName[] = "update.sh";

// One pending file and the running file it replaces.
struct PendingReplacement {
    std::string target;   // the running file, deleted until that succeeds, then replaced
    std::string pending;  // the new copy, copied over the target and then deleted
};

struct UpdateScriptPlan {
    std::optional<PendingReplacement> host;
    std::optional<PendingReplacement> module;
    std::string restartCommand;  // the process's own command line, run after the swap
    std::string scriptPath;      // the script's own full path, which it deletes last
};

// The batch file for cmd, lines ended by CR LF:
//   if not exist "<module pending>" exit        when the module is scheduled
//   if not exist "<host pending>" exit          when the host is scheduled
//   :DelApp / del /F / if exist ... goto DelApp / copy /Y / del /F   (the host's block)
//   :DelDll / ... goto DelDll / ...                                   (the module's block)
//   the restart command
//   del "<script path>"
// Every "%" is doubled so that cmd reads it literally. The paths stand inside double quotes,
// where "&", "^", "|", "<", ">" are literal; in the restart command those characters are escaped
// with "^" where they stand outside double quotes. None, with `unsafe` set to the offending
// text, when a path holds a double quote or a control character (a line break would start a
// new command), or the restart command holds a control character other than a tab.
std::optional<std::string> BatchScriptText(const UpdateScriptPlan& plan, std::string& unsafe);

// The same steps for sh, lines ended by LF; the paths are the system's own (slash separators).
// Each path is one single-quoted word, so nothing in it expands. The restart command is taken
// as it is: it is already a sh command line. A guard ends the script when its pending file is
// gone; a block deletes the target until it is gone, copies the pending file in its place (the
// host's copy made executable) and deletes the pending file. None, with `unsafe` set, when a
// text holds a NUL byte.
std::optional<std::string> ShellScriptText(const UpdateScriptPlan& plan, std::string& unsafe);

}  // namespace vu
