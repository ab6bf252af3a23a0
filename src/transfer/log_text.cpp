/*
 * Splits, joins and normalises line breaks, cuts texts to a byte cap, and reads and replaces log
 * files. SplitLines and JoinLines work as a pair: text read back is split into entries, and
 * entries are written back with CR LF after each. Reading goes through ReadLogFileHead, with
 * ReadLogFile as its unlimited case, and writing goes through the INI file replacement.
 */
#include "transfer/log_text.h"

#include <algorithm>
#include <limits>

#include "platform/file.h"
#include "platform/system_error.h"
#include "platform/code_page.h"
#include "support/ini_storage.h"

namespace vu {

std::vector<std::string> SplitLines(std::string_view text) {
    // The dereference holds because no text can have more lines than the largest size_t, so this
    // call never gets nullopt.
    return *SplitLinesUpTo(text, std::numeric_limits<std::size_t>::max());
}

std::optional<std::vector<std::string>> SplitLinesUpTo(std::string_view text,
                                                       std::size_t maxLines) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        // The check comes before the push, so exactly maxLines lines pass: "a\nb\nc" with maxLines
        // 2 keeps "a" and "b", then fails at the tail "c", while "a\nb\n" returns two lines.
        if (lines.size() == maxLines) return std::nullopt;
        lines.emplace_back(text.substr(start, i - start));
        // A CR LF pair counts as one break, and a lone CR or LF each ends a line, so "a\r\rb"
        // gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // Text after the last break becomes the final line, text ending in a break adds none, and
    // empty text gives an empty list.
    if (start < text.size()) {
        if (lines.size() == maxLines) return std::nullopt;
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& entry : lines) {
        // An empty entry is kept as a blank line, because SplitLines("") would give no lines and
        // drop it.
        if (entry.empty()) {
            text += "\r\n";
            continue;
        }
        // An entry holding breaks is split again, so every line written ends in CR LF and a
        // trailing break inside an entry adds no extra blank line.
        for (const auto& line : SplitLines(entry)) text += line + "\r\n";
    }
    return text;
}

std::string WithCrLfLineEnds(std::string_view text) {
    std::string result;
    result.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            result += text[i];
            continue;
        }
        result += "\r\n";
        // Every break (CR LF, lone CR or lone LF) becomes one CR LF, so "a\rb" gives "a\r\nb\r\n".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    // A last line with no break gets CR LF added, and empty text stays empty.
    if (!text.empty() && text.back() != '\r' && text.back() != '\n') result += "\r\n";
    return result;
}

std::string CutToCap(std::string_view text, std::size_t cap) {
    if (text.size() <= cap) return std::string(text);
    // The marker names the full original size: a 10000-byte text with cap 8192 gives " [cut from
    // 10000 bytes]", which is 23 bytes, leaving room 8169.
    const std::string marker = " [cut from " + std::to_string(text.size()) + " bytes]";
    // A cap no larger than the marker returns only the marker's first cap bytes, so the result
    // still never exceeds cap.
    if (marker.size() >= cap) return marker.substr(0, cap);
    const std::size_t room = cap - marker.size();
    const AnsiCharset charset = platform::SystemAnsiCharset();
    std::size_t kept = 0;
    // Steps over whole characters of the ANSI code page, and stops before a two-byte character
    // that would cross room, so kept may end one byte short of room.
    while (kept < room) {
        const std::size_t length = charset.CharLength(text, kept);
        if (kept + length > room) break;
        kept += length;
    }
    return std::string(text.substr(0, kept)) + marker;
}

std::string ReadLogFile(const std::string& path) {
    return ReadLogFileHead(path, std::numeric_limits<std::size_t>::max());
}

std::string ReadLogFileHead(const std::string& path, std::size_t maxBytes) {
    auto file = platform::File::Open(path, platform::FileAccess::Read,
                                     platform::FileShare::ReadWrite,
                                     platform::FileCreation::OpenExisting);
    std::string text;
    char buffer[65536];
    // Reads in chunks of at most 64 KiB, never asking past maxBytes, and a read of zero bytes ends
    // the loop. The error upload passes cap + 1, so it can tell that a file ran over the cap.
    while (text.size() < maxBytes) {
        const std::size_t wanted = std::min(sizeof buffer, maxBytes - text.size());
        const std::size_t count = file.Read(buffer, wanted);
        if (count == 0) break;
        text.append(buffer, count);
    }
    return text;
}

void ReplaceLogFile(const std::string& path, std::string_view text) {
    // The INI files' one-step replacement: a temporary file beside it renamed over it.
    const std::uint32_t error = ReplaceIniFile(path, text);
    // A non-zero code from the replacement becomes a SystemError that names the path.
    if (error != 0) throw platform::SystemError(error, "Writing " + path);
}

}  // namespace vu
