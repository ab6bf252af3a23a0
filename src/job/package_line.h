#pragma once
// One line of a package list: fields separated by TAB, checked before anything acts on them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vu {

// The size of a line whose size field is missing or not a number. Any other negative size
// makes the line invalid.
inline constexpr std::int64_t kUnknownSize = -1;

struct PackageLine {
    std::string entryName;            // field 1, with its marker characters
    std::string digest;               // field 2, as listed
    std::int64_t size = kUnknownSize; // field 3
};

// The fields of the line after blanks and control characters around it are trimmed; none when
// it holds fewer than two fields.
std::optional<PackageLine> ParsePackageLine(std::string_view line);

// True for 32 hexadecimal digits of either case.
bool IsDigestText(std::string_view text);

// Names longer than this, in characters, are of no use to the patch engine, whose paths are
// Windows paths of at most 260 characters with their NUL.
inline constexpr std::size_t kMaxLocalNameLength = 259;

// True when a local name joined to the working folder names a file of the release inside it:
// - not empty and at most kMaxLocalNameLength characters;
// - "\" and "/" both separate components; no empty component (so no trailing separator), none
//   that leads out of the folder (a root,
//   a drive, a stream, "..", see IsContainedRelativePath);
// - no control character, no DEL, and none of '<', '>' and '"', which Windows forbids;
// - no component that Windows alters (one ending in a dot or a space, which Windows drops) or
//   takes for a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, COM and LPT followed by
//   a superscript 1, 2 or 3, CONIN$, CONOUT$, with any extension);
// - not one of the component's own working files (its records, logs, saved version list and
//   batch file, and anything below the cache folder), compared without regard to case.
// Separators and case are taken by the characters of the system's ANSI code page.
bool IsSafeLocalName(std::string_view localName);

}  // namespace vu
