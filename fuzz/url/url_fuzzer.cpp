// URLs from hostile lists and redirects: the splitter, the HTTP clients' URL handling and the
// download URL helpers. Beyond "no crash": a split URL joins back to itself, a relative
// redirect never changes the server, an added port changes nothing else, and an encoded URL
// holds only printable ASCII after its server and decodes back to what it encoded.
//
// Input layout (FuzzedDataProvider): from the front the base URL, then the second URL (a
// redirect's location); the port from the back.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/code_page.h"
#include "platform/http_url.h"
#include "support/path_helpers.h"
#include "support/url_helpers.h"
#include "text/url.h"

namespace {

using vu::fuzz::Require;

void CheckSplit(const std::string& url) {
    const auto parts = vu::SplitUrl(url);
    Require(parts.has_value() == (url.find("://") != std::string::npos), "a URL splits when it holds \"://\"");
    if (!parts) return;
    Require(parts->scheme + "://" + parts->authority + parts->rest == url, "a split URL joins back to itself");
    Require(parts->authority.find_first_of("/?#") == std::string::npos, "the authority ends at '/', '?' or '#'");
    Require(parts->rest.empty() || std::string_view("/?#").find(parts->rest[0]) != std::string_view::npos,
            "the rest starts with '/', '?' or '#'");
    Require(parts->authority.find(parts->host) != std::string::npos, "the host lies in the authority");
    Require(parts->port.empty() || parts->authority.ends_with(":" + parts->port), "the port ends the authority");
}

void CheckHttpUrl(const std::string& url) {
    const vu::platform::HttpUrl parsed = vu::platform::ParseHttpUrl(url);
    if (!parsed.valid) return;
    Require(!parsed.host.empty() && parsed.host.find_first_of("/?#@") == std::string::npos,
            "a valid URL's host is not empty and holds no '/', '?', '#' or '@'");
    Require(parsed.port >= 0 && parsed.port <= 65535, "a valid URL's port is 0 to 65535");
    Require(parsed.pathAndQuery.starts_with('/') && parsed.pathAndQuery.find('#') == std::string::npos,
            "a request target starts with '/' and holds no fragment");
}

void CheckDefaultPort(const std::string& url, int port) {
    const std::string applied = vu::platform::ApplyDefaultPort(url, port);
    if (applied == url) return;
    const vu::platform::HttpUrl before = vu::platform::ParseHttpUrl(url);
    const vu::platform::HttpUrl after = vu::platform::ParseHttpUrl(applied);
    Require(before.valid && after.valid && after.scheme == before.scheme && after.host == before.host &&
                after.pathAndQuery == before.pathAndQuery && before.port == 0 && after.port == port,
            "an added port changes nothing but the port");
}

void CheckRedirect(const std::string& base, const std::string& location) {
    const std::string resolved = vu::platform::ResolveHttpLocation(base, location);
    const auto locationParts = vu::SplitUrl(location);
    if (locationParts && vu::IsUrlScheme(locationParts->scheme)) {
        Require(resolved == location, "an absolute location is taken as it is");
        return;
    }
    const vu::platform::HttpUrl from = vu::platform::ParseHttpUrl(base);
    if (!from.valid || location.starts_with("//")) return;
    const vu::platform::HttpUrl to = vu::platform::ParseHttpUrl(resolved);
    Require(to.valid && to.scheme == from.scheme && to.host == from.host && to.port == from.port,
            "a relative location keeps the scheme, server and port");
    // A location without a path ("", "?q", "#f") keeps the base's path as it is.
    if (location.empty() || location[0] == '?' || location[0] == '#') return;
    const std::string_view path = std::string_view(to.pathAndQuery).substr(0, to.pathAndQuery.find('?'));
    Require(path.find("/./") == std::string_view::npos && path.find("/../") == std::string_view::npos &&
                !path.ends_with("/.") && !path.ends_with("/.."),
            "a resolved path holds no dot segments");
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decodes text, '+' standing for a space; false for a '%' not followed by two digits.
bool Decode(std::string_view text, std::string& decoded) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] != '%') {
            decoded += text[i];
        } else {
            if (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0) return false;
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        }
    }
    return true;
}

// `encoded` is the encoding of the UTF-8 URL `url`.
void CheckEncoded(const std::string& url, const std::string& encoded) {
    const std::string normalised = vu::BackslashToSlash(url);
    std::string server;  // what precedes the path, as the encoding writes it
    std::string rest = normalised;
    if (const auto parts = vu::SplitUrl(normalised)) {
        server = parts->scheme + "://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port);
        rest = parts->rest;
    }
    Require(encoded.starts_with(server), "an encoded URL keeps its scheme, server and port");
    const std::string_view encodedRest = std::string_view(encoded).substr(server.size());
    Require(std::all_of(encodedRest.begin(), encodedRest.end(), [](char c) { return c > ' ' && c < 0x7F; }),
            "an encoded path and query hold only printable ASCII");
    std::string decoded;
    Require(Decode(encodedRest, decoded), "every '%' of an encoded path and query starts an escape");
    // A '#' ends the document (its fragment is dropped), so only URLs without one decode whole.
    if (rest.find('#') == std::string::npos) {
        Require(decoded == rest, "an encoded path and query decode back to what was encoded");
    }
}

void CheckDownloadHelpers(const std::string& url) {
    const std::string folder = vu::MakeUrlFolder(url);
    Require(folder.find('\\') == std::string::npos && (url.empty() ? folder.empty() : folder.ends_with('/')),
            "a URL folder has no backslash and ends in '/'");
    const std::string path = vu::ExtractUrlPath(url);
    Require(url.starts_with(path) && (path == url || path.ends_with('/')), "a URL's path is its start up to a '/'");
    const std::int32_t port = vu::PortOfUrl(url, -7);
    Require(port == -7 || port >= 0, "a URL's port is its default or not negative");
}

void CheckAll(const std::string& url) {
    CheckSplit(url);
    CheckHttpUrl(url);
    CheckEncoded(url, vu::EncodeUtf8Url(url));
    CheckEncoded(vu::platform::AnsiToUtf8(url), vu::EncodeUrl(url));
    CheckDownloadHelpers(url);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int port = input.ConsumeIntegralInRange<int>(-1, 65535);
    const std::string base = input.ConsumeRandomLengthString(1024);
    const std::string location = input.ConsumeRemainingBytesAsString();
    CheckAll(base);
    CheckAll(location);
    CheckDefaultPort(base, port);
    CheckRedirect(base, location);
    return 0;
}
