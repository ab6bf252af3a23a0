#pragma once
// Log files as lists of lines: read back split at any line break, written with CR LF, and
// replaced in one step so that a failed write never leaves a shortened log. Texts bound for a
// log or a report are cut to their caps with a marker.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vu {

// Splits at CR LF, CR or LF; a break at the very end starts no further line.
std::vector<std::string> SplitLines(std::string_view text);

// The same lines, or none as soon as there are more than maxLines of them.
std::optional<std::vector<std::string>> SplitLinesUpTo(std::string_view text,
                                                       std::size_t maxLines);

// Each entry followed by CR LF. An entry that holds line breaks itself becomes several lines.
std::string JoinLines(const std::vector<std::string>& lines);

// The text with every line ended by CR LF, as JoinLines(SplitLines(text)) without a list.
std::string WithCrLfLineEnds(std::string_view text);

// The text when it holds at most cap bytes; otherwise its start followed by the marker
// " [cut from <size> bytes]", cap bytes at most in all (the marker alone when the cap leaves no
// room for more), never ending inside a two-byte character of the ANSI code page.
std::string CutToCap(std::string_view text, std::size_t cap);

// The whole file; raises platform::SystemError when it cannot be read.
std::string ReadLogFile(const std::string& path);

// The first maxBytes bytes of the file (all of it when shorter); raises like ReadLogFile.
std::string ReadLogFileHead(const std::string& path, std::size_t maxBytes);

// Replaces the file's content in one step; raises platform::SystemError on failure, leaving the
// old content in place.
void ReplaceLogFile(const std::string& path, std::string_view text);

}  // namespace vu
