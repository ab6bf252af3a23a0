/*
 * Splits a URL with plain text searches and no decoding or validation. The scheme is whatever
 * comes before the first "://", and the authority runs to the first '/', '?' or '#'. Host and port
 * are cut from what follows the authority's last '@'. IsUrlScheme checks a scheme's characters
 * separately, for the callers that need it.
 */
#include "text/url.h"

#include <algorithm>

#include "text/ascii.h"

namespace vu {
namespace {

// npos stands for a cut that was not found: the whole text lies before it and nothing lies from
// it.
std::string_view Before(std::string_view text, std::size_t cut) {
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

std::string_view From(std::string_view text, std::size_t cut) {
    return cut == std::string_view::npos ? std::string_view() : text.substr(cut);
}

}  // namespace

std::optional<UrlParts> SplitUrl(std::string_view url) {
    const std::size_t mark = url.find("://");
    if (mark == std::string_view::npos) return std::nullopt;
    UrlParts parts;
    parts.scheme = url.substr(0, mark);
    const std::string_view afterMark = url.substr(mark + 3);
    const std::size_t authorityEnd = afterMark.find_first_of("/?#");
    const std::string_view authority = Before(afterMark, authorityEnd);
    parts.authority = authority;
    parts.rest = From(afterMark, authorityEnd);

    // The last '@' is used, so an '@' inside a password still leaves the host after it:
    // "u:p@x@h:8" gives host "h" and port "8".
    const std::size_t at = authority.rfind('@');
    const std::string_view hostAndPort = at == std::string_view::npos ? authority : authority.substr(at + 1);
    std::size_t searchFrom = 0;
    // For a bracketed host the port's colon is sought from the ']' on, so "[::1]:8080" gives host
    // "[::1]" and port "8080". With no ']' the search starts at the end and finds no port.
    if (hostAndPort.starts_with('[')) searchFrom = std::min(hostAndPort.find(']'), hostAndPort.size());
    const std::size_t colon = hostAndPort.find(':', searchFrom);
    parts.host = Before(hostAndPort, colon);
    if (colon != std::string_view::npos) parts.port = hostAndPort.substr(colon + 1);
    return parts;
}

bool IsUrlScheme(std::string_view scheme) {
    return !scheme.empty() && std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return IsAsciiAlphanumeric(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace vu
