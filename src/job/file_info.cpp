/*
 * Reads the marker characters of a package list entry name: the constructor turns each one into a
 * flag, MarkerFilter drops the markers a caller does not keep and folds separators, and the name
 * helpers cut out a patch's source name or a path's last part. Every scan goes through the system
 * ANSI charset, so a trail byte is never taken for a marker.
 */
#include "job/file_info.h"

#include "platform/code_page.h"

namespace vu {

namespace {

// Bit i of a keep set stands for kMarkers[i], so bit 0 keeps '!' and bit 6 keeps ':'. The bar is
// not in this table; it is tested through kKeepPatchBar.
constexpr char kMarkers[] = "!@*/~?:";  // the seven removable ones, in keep-bit order
constexpr char kPatchBar = '|';

// Markers and separators are characters of their own: in a two-byte code page the second byte
// of a character may be '@', '~', '|' or '\', and belongs to that character.
bool HasMarker(std::string_view name, char marker) {
    return platform::SystemAnsiCharset().Holds(name, marker);
}

bool IsRemovedMarker(char c, std::uint8_t keepSet) {
    for (unsigned bit = 0; kMarkers[bit] != '\0'; ++bit) {
        if (c == kMarkers[bit] && (keepSet & (1u << bit)) == 0) return true;
    }
    return false;
}

}  // namespace

// With keepSet 0, "a!b||c" loses its '!' in the first pass and becomes "ab||c". The second pass
// folds the bar pair into one backslash, giving "ab\c". A lone '|' or '\' also becomes one
// backslash, and three in a row give two.
std::string MarkerFilter(std::string_view text, std::uint8_t keepSet) {
    const AnsiCharset charset = platform::SystemAnsiCharset();
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = charset.CharLength(text, offset);
        if (length != 1 || !IsRemovedMarker(text[offset], keepSet)) kept.append(text.substr(offset, length));
        offset += length;
    }
    if ((keepSet & kKeepPatchBar) != 0) return kept;

    std::string result;
    result.reserve(kept.size());
    bool afterSeparator = false;
    for (std::size_t offset = 0; offset < kept.size();) {
        const std::size_t length = charset.CharLength(kept, offset);
        const bool separator = length == 1 && (kept[offset] == '\\' || kept[offset] == kPatchBar);
        if (separator) {
            if (!afterSeparator) result.push_back('\\');
            afterSeparator = !afterSeparator;  // a pair collapses into one
        } else {
            result.append(kept, offset, length);
            afterSeparator = false;
        }
        offset += length;
    }
    return result;
}

TFileInfo::TFileInfo(std::string_view entryName, std::string localName, std::string digest,
                     std::int64_t size)
    : Name(RecordNameOf(entryName)),
      LocalName(std::move(localName)),
      IsArchive(HasMarker(entryName, '!')),
      RunAfter(HasMarker(entryName, '@')),
      RunOnce(HasMarker(entryName, '/')),
      AlwaysVerify(HasMarker(entryName, '*')),
      IsRemoval(HasMarker(entryName, '~')),
      IsOptional(HasMarker(entryName, '?')),
      HasColon(HasMarker(entryName, ':')),
      IsPatch(HasMarker(entryName, kPatchBar)),
      Digest(std::move(digest)),
      Size(size) {}

// For Name "data\a.dat|x" the source is "data\a". The extension is cut only when the last '.', '\'
// or ':' is a dot, so "v.1\a|x" stays "v.1\a". A Name without a bar gives an empty string.
std::string PatchSourceName(const TFileInfo& entry) {
    const auto bar = platform::SystemAnsiCharset().FindFirstOf(entry.Name, std::string_view(&kPatchBar, 1));
    if (bar == std::string::npos) return {};
    const std::string source = entry.Name.substr(0, bar);
    const auto dot = platform::SystemAnsiCharset().FindLastOf(source, ".\\:");
    if (dot == std::string::npos || source[dot] != '.') return source;
    return source.substr(0, dot);
}

std::string FileNamePart(std::string_view path) {
    const auto separator = platform::SystemAnsiCharset().FindLastOf(path, "\\");
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

}  // namespace vu
