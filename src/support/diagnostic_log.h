#pragma once
// The diagnostic log: single lines appended to a text file beside the host executable, on disk
// as soon as the call returns. Callers compose the whole line; each call site fixes its switch.

#include <string>
#include <string_view>

namespace vu {

inline constexpr char kDiagnosticLogName[] = "errlog.log";

// Appends `text` and CR LF to `fileName` (default "errlog.log") in the host executable's folder.
// Does nothing when `enabled` is false. A failure to open, write or close the file raises
// platform::SystemError with the OS error code. Writes from this process's threads are
// serialised, so two threads logging at once never make one of them fail.
void WriteDiagnosticLog(const std::string& text, bool enabled, const std::string& fileName = {});

// For a catch-all at a boundary (an export, the module's start and end, the top of a worker),
// inside its handler: writes "[where]" followed by the exception's message, or by "Unknown
// error." when it is not a std::exception. Never raises: a line that cannot be written is dropped.
void LogSwallowedFailure(std::string_view where) noexcept;

// The host executable's folder, with its trailing backslash.
std::string HostExecutableFolder();

}  // namespace vu
