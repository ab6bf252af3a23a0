/*
 * Parses and rewrites http and https URLs from the parts that SplitUrl gives, for the HTTP
 * clients. ParseHttpUrl yields scheme, host, port and path, and sets valid only when every check
 * passes. ApplyDefaultPort adds a port to a valid URL that names none. ResolveHttpLocation turns a
 * redirect Location into an absolute URL, with the help of RemoveDotSegments. CheckRedirect
 * refuses any redirect that leaves https.
 */
#include "platform/http_url.h"

#include "platform/http_client.h"

#include <optional>
#include <string_view>
#include <vector>

#include "text/ascii.h"
#include "text/url.h"

namespace vu::platform {
namespace {

// The parts of an absolute URL: one with "://" after a well-formed scheme name.
std::optional<UrlParts> SplitAbsoluteUrl(const std::string& url) {
    std::optional<UrlParts> parts = SplitUrl(url);
    // Parts whose scheme name is malformed are treated as not being an absolute URL.
    if (parts && !IsUrlScheme(parts->scheme)) return std::nullopt;
    return parts;
}

bool IsHttps(std::string_view scheme) { return EqualsIgnoringAsciiCase(scheme, "https"); }

// Removes "." and ".." segments from an absolute path (RFC 3986 5.2.4).
std::string RemoveDotSegments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t position = 1;  // path starts with '/'
    bool trailingSlash = false;
    // The loop runs up to and including size, so a trailing slash yields a final empty segment:
    // "/a/" gives "/a/". "/a/b/../c" gives "/a/c", "/a/." gives "/a/", and "/.." gives "/".
    while (position <= path.size()) {
        auto next = path.find('/', position);
        if (next == std::string::npos) next = path.size();
        const std::string segment = path.substr(position, next - position);
        trailingSlash = false;
        if (segment == ".") {
            trailingSlash = true;
        } else if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
            trailingSlash = true;
        } else {
            segments.push_back(segment);
        }
        position = next + 1;
    }
    std::string out;
    for (const auto& segment : segments) out += "/" + segment;
    if (trailingSlash || out.empty()) out += "/";
    return out;
}

}  // namespace

int DefaultPortOf(const std::string& scheme) { return IsHttps(scheme) ? 443 : 80; }

HttpUrl ParseHttpUrl(const std::string& url) {
    HttpUrl result;
    const std::optional<UrlParts> parts = SplitAbsoluteUrl(url);
    if (!parts) return result;
    result.scheme = AsciiLowered(parts->scheme);
    std::string_view host = parts->host;
    // Brackets are stripped from an IPv6 host; an opening bracket with no closing one leaves the
    // result invalid.
    if (host.starts_with('[')) {
        if (!host.ends_with(']')) return result;
        host = host.substr(1, host.size() - 2);
    }
    result.host = host;
    int port = 0;
    // Digits build the port, so "8080" gives 8080; a non-digit or a value above 65535 returns with
    // valid still false, and an empty port leaves 0.
    for (const char c : parts->port) {
        if (!IsAsciiDigit(c)) return result;
        port = port * 10 + (c - '0');
        if (port > 65535) return result;
    }
    result.port = port;
    std::string rest = parts->rest;
    const auto hash = rest.find('#');
    if (hash != std::string::npos) rest.erase(hash);
    // "" becomes "/" and "?q" becomes "/?q".
    result.pathAndQuery = rest.empty() || rest[0] != '/' ? "/" + rest : rest;
    result.valid = !result.host.empty();
    return result;
}

std::string ApplyDefaultPort(const std::string& url, int port) {
    const std::optional<UrlParts> parts = SplitAbsoluteUrl(url);
    if (port <= 0 || !parts) return url;
    const HttpUrl parsed = ParseHttpUrl(url);
    if (!parsed.valid || !parts->port.empty()) return url;
    if (port == DefaultPortOf(parts->scheme)) return url;
    if (IsHttps(parts->scheme) && port == 80) return url;
    std::string_view authority = parts->authority;
    // Without this trim, "h:" would become "h::8080".
    if (authority.ends_with(':')) authority.remove_suffix(1);  // an empty port, as in "h:/x"
    return parts->scheme + "://" + std::string(authority) + ":" + std::to_string(port) + parts->rest;
}

std::string ResolveHttpLocation(const std::string& base, const std::string& location) {
    // An absolute location is returned as it is, and so is any location when the base is not
    // absolute.
    if (SplitAbsoluteUrl(location)) return location;
    const std::optional<UrlParts> parts = SplitAbsoluteUrl(base);
    if (!parts) return location;
    const std::string prefix = parts->scheme + "://" + parts->authority;
    if (location.empty()) return prefix + parts->rest.substr(0, parts->rest.find('#'));
    // A scheme-relative "//host/p" takes the base's scheme.
    if (location.starts_with("//")) return parts->scheme + ":" + location;
    // The base's path and query.
    std::string basePath = parts->rest;
    const auto hash = basePath.find('#');
    if (hash != std::string::npos) basePath.erase(hash);
    std::string baseQuery;
    const auto question = basePath.find('?');
    if (question != std::string::npos) {
        baseQuery = basePath.substr(question);
        basePath.erase(question);
    }
    if (basePath.empty()) basePath = "/";
    if (location[0] == '?') return prefix + basePath + location;
    // A fragment-only location keeps the base's path and query and drops the fragment.
    if (location[0] == '#') return prefix + basePath + baseQuery;
    // Split the location into path and query/fragment.
    std::string path = location, tail;
    const auto cut = path.find_first_of("?#");
    if (cut != std::string::npos) {
        tail = path.substr(cut);
        path.erase(cut);
    }
    const auto fragment = tail.find('#');
    // The location's fragment is dropped and its query is kept.
    if (fragment != std::string::npos) tail.erase(fragment);
    // A relative path is joined to the base's folder: base "/a/b?x" with "c/../d" gives
    // "/a/c/../d", which becomes "/a/d". path cannot be empty here, because empty, "?" and "#"
    // locations returned earlier.
    if (path[0] != '/') path = basePath.substr(0, basePath.rfind('/') + 1) + path;
    return prefix + RemoveDotSegments(path) + tail;
}

void CheckRedirect(const std::string& from, const std::string& to) {
    const std::optional<UrlParts> source = SplitAbsoluteUrl(from);
    // Only an https source is checked; a target that is not an absolute https URL, a relative one
    // included, is refused.
    if (!source || !IsHttps(source->scheme)) return;
    const std::optional<UrlParts> target = SplitAbsoluteUrl(to);
    if (target && IsHttps(target->scheme)) return;
    throw HttpError(HttpFailure::Protocol, 0, 0, "Refused a redirect that leaves https: " + to);
}

}  // namespace vu::platform
