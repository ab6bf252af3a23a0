#pragma once
// The system's ANSI code page and conversions from it.

#include <cstdint>
#include <optional>
#include <string>

#include "text/ansi_charset.h"

namespace vu::platform {

// The ANSI code page number (1252, 936, ...). On POSIX it follows the locale variables the way
// Wine does: zh_CN gives 936, zh_TW 950, ja 932, ko 949, anything else 1252.
std::uint32_t AnsiCodePage();

// The byte rules of that code page, for every search of a separator or a case-blind comparison
// in a name or path.
AnsiCharset SystemAnsiCharset();

// Converts ANSI text to UTF-8; bytes that do not convert become U+FFFD.
std::string AnsiToUtf8(const std::string& ansi);

// Converts UTF-8 text to the ANSI code page exactly; none when the text is not valid UTF-8 or a
// character has no form of its own there (no best-fit or default character stands in).
std::optional<std::string> Utf8ToAnsi(const std::string& utf8);

}  // namespace vu::platform
