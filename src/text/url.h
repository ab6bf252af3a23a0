#pragma once
// The one place a URL is taken apart: "scheme://[user[:password]@]host[:port]" and what follows.
// Each caller applies its own rules to the parts (which schemes it accepts, the range of a port,
// how it treats the path); the parts themselves are found the same way everywhere.

#include <optional>
#include <string>
#include <string_view>

namespace vu {

struct UrlParts {
    std::string scheme;     // the text before the first "://", possibly empty
    std::string authority;  // after "://", up to the first '/', '?' or '#'
    std::string host;       // the authority after any "user[:password]@" and before the port's
                            // ':'; a bracketed IPv6 address keeps its brackets and colons
    std::string port;       // the text after that ':'; empty when there is none
    std::string rest;       // path, query and fragment: everything after the authority
};

// None when the text holds no "://".
std::optional<UrlParts> SplitUrl(std::string_view url);

// A scheme name as URLs write it: not empty, ASCII letters, digits, '+', '-' and '.' only.
bool IsUrlScheme(std::string_view scheme);

}  // namespace vu
