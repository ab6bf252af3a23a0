#pragma once
// The runtime options the host reads and sets by name: "LimitSpeed", "DownloadPath" and, for
// reading only, "CurrentSpeed". Names are compared without regard to case.

#include <cstddef>
#include <optional>
#include <string>

namespace vu {

// The buffer a host reads an option into holds this many bytes: no option's text, with its NUL,
// is ever longer.
inline constexpr std::size_t kOptionBufferSize = 260;

// Sets an option from its text; unknown names, and "CurrentSpeed", are ignored. A "DownloadPath"
// that, with its trailing backslash, would not fit the option buffer is refused: the option
// keeps its value.
void SetOption(const std::string& name, const std::string& value);

// The option's text; none for an unknown name. A working folder too long for the option buffer
// (a long "#" subfolder below a long base) reads as an empty text.
std::optional<std::string> GetOption(const std::string& name);

}  // namespace vu
