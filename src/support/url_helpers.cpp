/*
 * Splits a URL into scheme, host, port, folder path, document and query after turning backslashes
 * into slashes, then rebuilds it with percent-encoding. Path and document keep most printable
 * bytes, while the query keeps only ASCII letters and digits. SplitUrl supplies the part before
 * the path; when it finds nothing, the whole text counts as path, document and query. PortOfUrl
 * reads the port from the same split, and EncodeUrl and EncodeUrlPath convert ANSI text to UTF-8
 * before encoding.
 */
#include "support/url_helpers.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/code_page.h"
#include "support/path_helpers.h"
#include "text/ascii.h"
#include "text/url.h"

namespace vu {
namespace {

// The pieces of a URL as SplitDownloadUrl cuts them: path keeps its trailing slash, document has
// its fragment cut off, and query starts with its '?' or '='.
struct DownloadUrlParts {
    bool hasScheme = false;  // the text holds "://"
    std::string scheme;
    std::string host;
    std::string port;  // the text after the host's colon; empty when there is none
    std::string path;
    std::string document;
    std::string query;
};

// The text before cut, all of it when cut is npos; From gives the rest from cut, or empty when cut
// is npos, so the two split the text between them.
std::string_view Before(std::string_view text, std::size_t cut) {
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

std::string_view From(std::string_view text, std::size_t cut) {
    return cut == std::string_view::npos ? std::string_view() : text.substr(cut);
}

// Byte by byte: the text is UTF-8, where no byte of a longer character is a backslash, or only
// its ASCII scheme, host and port are read.
std::string WithSlashes(const std::string& url) {
    std::string normalised = url;
    std::replace(normalised.begin(), normalised.end(), '\\', '/');
    return normalised;
}

// Splits a download URL, backslashes counting as slashes, down to its document and query.
DownloadUrlParts SplitDownloadUrl(const std::string& url) {
    const std::string normalised = WithSlashes(url);
    DownloadUrlParts parts;
    std::string_view rest = normalised;
    if (std::optional<UrlParts> split = SplitUrl(normalised)) {
        parts.hasScheme = true;
        parts.scheme = std::move(split->scheme);
        parts.host = std::move(split->host);
        parts.port = std::move(split->port);
        // rest is recovered as a suffix of normalised from the sizes, so it views normalised,
        // which lives to the end of the function, and not split, which ends with this block.
        rest = std::string_view(normalised).substr(normalised.size() - split->rest.size());
    }
    std::size_t queryStart = rest.find('?');
    // Without a '?', a '=' starts the query: "a/b=c" gives query "=c", locator "a/b", last slash
    // at 1, path "a/" and document "b".
    if (queryStart == std::string_view::npos) queryStart = rest.find('=');
    parts.query = From(rest, queryStart);
    const std::string_view locator = Before(rest, queryStart);
    const std::size_t lastSlash = locator.rfind('/');
    // With no slash, documentStart is 0, so the path is empty and the whole locator is the
    // document.
    const std::size_t documentStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
    parts.path = locator.substr(0, documentStart);
    const std::string_view document = locator.substr(documentStart);
    parts.document = Before(document, document.find('#'));  // the fragment is dropped
    return parts;
}

// Writes '%' and two upper-case hexadecimal digits, high nibble first: a space gives "%20".
void AppendEscaped(std::string& out, unsigned char byte) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

bool IsEscapedInPath(unsigned char byte) {
    constexpr std::string_view kReserved = "#%*+<>";
    // Escapes bytes up to and including space, DEL and every byte above it (so each byte of a
    // non-ASCII UTF-8 character), and the listed marks; '/', '?' and '=' pass through.
    return byte <= ' ' || byte >= 0x7F || kReserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

void AppendPathEncoded(std::string& out, std::string_view text, bool escapeQueryMark = false) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // escapeQueryMark lets EncodeUrlPath escape '?', so a file name holding one cannot start a
        // query once appended to a folder URL.
        if (IsEscapedInPath(byte) || (escapeQueryMark && c == '?')) {
            AppendEscaped(out, byte);
        } else {
            out += c;
        }
    }
}

void AppendQueryEncoded(std::string& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAsciiAlphanumeric(c)) {
            out += c;
        } else if (c == ' ') {
            // A space becomes '+', so "a b" gives "a+b"; a literal '+' falls to the branch below
            // and becomes "%2B", keeping the two apart.
            out += '+';
        } else {
            AppendEscaped(out, byte);
        }
    }
}

}  // namespace

std::string MakeUrlFolder(const std::string& text) {
    std::string folder = BackslashToSlash(text);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string ExtractUrlPath(const std::string& url) {
    const std::size_t lastSlash = url.rfind('/');
    return lastSlash == std::string::npos ? url : url.substr(0, lastSlash + 1);
}

std::int32_t PortOfUrl(const std::string& url, std::int32_t defaultPort) {
    const DownloadUrlParts parts = SplitDownloadUrl(url);
    // A port is read only after a non-empty scheme; an empty port string also falls back.
    if (!parts.hasScheme || parts.scheme.empty() || parts.port.empty()) return defaultPort;
    std::int64_t port = 0;
    for (const char c : parts.port) {
        if (!IsAsciiDigit(c)) return defaultPort;
        port = port * 10 + (c - '0');
        // port is 64-bit and checked after each digit, so it never overflows: "2147483648" passes
        // 2147483647 on its last digit and gives defaultPort.
        if (port > std::numeric_limits<std::int32_t>::max()) return defaultPort;
    }
    return static_cast<std::int32_t>(port);
}

// The conversion runs first, so the encoder sees UTF-8 and escapes each byte of a non-ASCII
// character.
std::string EncodeUrl(const std::string& url) { return EncodeUtf8Url(platform::AnsiToUtf8(url)); }

std::string EncodeUrlPath(const std::string& path) {
    std::string encoded;
    // The whole text goes through the path encoder without being split, so '#' and '?' in a name
    // are escaped and '=' is kept instead of cutting it.
    AppendPathEncoded(encoded, platform::AnsiToUtf8(BackslashToSlash(path)), true);
    return encoded;
}

std::string EncodeUtf8Url(const std::string& url) {
    const DownloadUrlParts parts = SplitDownloadUrl(url);
    std::string encoded;
    // Without a scheme nothing precedes the path; scheme, host and port are copied without
    // encoding.
    if (parts.hasScheme) {
        encoded = parts.scheme + "://" + parts.host;
        if (!parts.port.empty()) encoded += ':' + parts.port;
    }
    AppendPathEncoded(encoded, parts.path);
    AppendPathEncoded(encoded, parts.document);
    AppendQueryEncoded(encoded, parts.query);
    return encoded;
}

}  // namespace vu
