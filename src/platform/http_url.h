#pragma once
// URL handling of the two HTTP clients: the parts of a request's URL, its default port, and the
// target of a redirect and whether it may be followed.

#include <string>

namespace vu::platform {

// The parts of an absolute http or https URL. port is 0 when the URL names none.
struct HttpUrl {
    std::string scheme;  // lower case: "http" or "https" (or whatever the URL says)
    std::string host;    // without brackets for IPv6 literals
    int port = 0;
    std::string pathAndQuery;  // starts with '/'; the fragment is dropped
    bool valid = false;
};

HttpUrl ParseHttpUrl(const std::string& url);
int DefaultPortOf(const std::string& scheme);  // 443 for https, 80 otherwise
// The URL with ":<port>" added when it names no port and port differs from the scheme's default
// (and, for https, port is not the plain-HTTP default 80).
std::string ApplyDefaultPort(const std::string& url, int port);
// The absolute URL a Location value names, resolved against the URL it came from (absolute,
// scheme-relative "//host/...", absolute-path "/..." and relative "a/b", "../c", "?q").
std::string ResolveHttpLocation(const std::string& base, const std::string& location);

// Raises HttpError (a protocol failure) when a redirect from `from` to `to` would leave https:
// the request would go on in the clear. Both clients call it before they follow a redirect.
void CheckRedirect(const std::string& from, const std::string& to);

// Redirect statuses the clients follow.
inline bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace vu::platform
