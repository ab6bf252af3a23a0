/*
 * Path text helpers built on the system ANSI charset, so a separator is found or replaced only
 * where it is a whole character.
 */
#include "support/path_helpers.h"

#include "platform/code_page.h"
#include "text/ascii.h"

namespace vu {

std::string AddTrailingBackslash(const std::string& path) {
    const AnsiCharset charset = platform::SystemAnsiCharset();
    if (path.empty() || charset.EndsWith(path, ':') || charset.EndsWith(path, '\\')) return path;
    // A lone letter is taken as a drive, while a lone non-letter such as "." just gains a
    // backslash.
    if (path.size() == 1 && IsAsciiLetter(path.front())) return path + ":\\";
    return path + '\\';
}

std::string BackslashToSlash(const std::string& text) {
    return platform::SystemAnsiCharset().Replaced(text, '\\', '/');
}

std::string SlashToBackslash(const std::string& text) {
    return platform::SystemAnsiCharset().Replaced(text, '/', '\\');
}

std::string FolderOfPath(const std::string& path) {
    const auto cut = platform::SystemAnsiCharset().FindLastOf(path, "\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace vu
