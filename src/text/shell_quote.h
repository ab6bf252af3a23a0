#pragma once
// Quoting for the POSIX shell.

#include <string>
#include <string_view>

namespace vu {

// The text as one sh word that stands for exactly these bytes: inside single quotes, where
// nothing expands, each "'" written as '\''. The caller keeps NUL bytes out, which no shell word
// can hold.
std::string QuoteForShell(std::string_view text);

}  // namespace vu
