#pragma once
// Where an archive entry may be written: its stored name turned into a path below the
// destination folder, or refused.

#include <optional>
#include <string>
#include <vector>

namespace vu {

// The components of the entry's path below the destination folder (empty and "." components
// dropped), or none when the name could lead anywhere else or cannot
// be a Windows file name: an absolute path, a UNC or device path ("\\server\share", "\\?\",
// "\\.\"), a drive letter or stream (any ':'), a ".." component or one of dots and blanks only, a
// component ending in a dot or blank (Windows would drop them), a control character or one of
// < > " | ? *, a device name (CON, NUL, COM1, ... with any extension), or nothing at all.
// `name` is ANSI text with backslash separators, read by the system's code page, so that the
// second byte of a two-byte character is never taken for a separator or a reserved character.
std::optional<std::vector<std::string>> ContainedEntryPath(const std::string& name);

}  // namespace vu
