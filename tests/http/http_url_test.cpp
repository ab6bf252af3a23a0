// URL handling of the HTTP clients: parsing, default ports, redirect targets and which
// redirects are followed.

#include "platform/http_url.h"

#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <string>

namespace vu::platform {
namespace {

TEST(HttpUrlTest, Parses) {
    // The scheme comes back lower-case while the host keeps its case, and the fragment is dropped:
    // "/a/b?c=d#frag" gives "/a/b?c=d".
    auto url = ParseHttpUrl("HTTP://Example.com:8080/a/b?c=d#frag");
    EXPECT_TRUE(url.valid);
    EXPECT_EQ(url.scheme, "http");
    EXPECT_EQ(url.host, "Example.com");
    EXPECT_EQ(url.port, 8080);
    EXPECT_EQ(url.pathAndQuery, "/a/b?c=d");
    url = ParseHttpUrl("https://h");
    EXPECT_TRUE(url.valid);
    // A URL that names no port gives 0 rather than the scheme's default port, and an empty path
    // becomes "/".
    EXPECT_EQ(url.port, 0);
    EXPECT_EQ(url.pathAndQuery, "/");
    // Text before "@" is skipped and the brackets are stripped from an IPv6 host; a query right
    // after the port still gets the "/" path, so "?q" becomes "/?q".
    url = ParseHttpUrl("http://user:pw@[::1]:81?q");
    EXPECT_EQ(url.host, "::1");
    EXPECT_EQ(url.port, 81);
    EXPECT_EQ(url.pathAndQuery, "/?q");
    // Text with no scheme, an unclosed bracket, text between "]" and the port colon, and a port
    // above 65535 are all invalid.
    EXPECT_FALSE(ParseHttpUrl("no scheme").valid);
    EXPECT_FALSE(ParseHttpUrl("http://[::1/").valid);
    EXPECT_FALSE(ParseHttpUrl("http://[::1]x/").valid);
    EXPECT_FALSE(ParseHttpUrl("http://h:99999/").valid);
}

TEST(HttpUrlTest, AppliesThePortOnlyWhenTheUrlNamesNone) {
    // The port goes after the host, before a path or a query, and only where the URL names none;
    // 80 is not written for http or https, while 8080 and 8443 are.
    EXPECT_EQ(ApplyDefaultPort("http://h/x", 8080), "http://h:8080/x");
    EXPECT_EQ(ApplyDefaultPort("http://h?x", 8080), "http://h:8080?x");
    EXPECT_EQ(ApplyDefaultPort("http://h:81/x", 8080), "http://h:81/x");
    EXPECT_EQ(ApplyDefaultPort("http://h/x", 80), "http://h/x");
    EXPECT_EQ(ApplyDefaultPort("https://h/x", 80), "https://h/x");
    EXPECT_EQ(ApplyDefaultPort("https://h/x", 8443), "https://h:8443/x");
    // Found by the URL fuzz target: an empty port after the colon gave "h::8080", which no
    // client could parse.
    for (const std::string url : {"http://h:/x", "http://u:p@h:/x", "http://[::1]:/x"}) {
        // A colon with nothing after it counts as no port: the result must parse, carry 8080 and
        // keep the original's host, with user info and IPv6 brackets included.
        const std::string applied = ApplyDefaultPort(url, 8080);
        EXPECT_EQ(applied.find("::8080"), std::string::npos) << applied;
        EXPECT_TRUE(ParseHttpUrl(applied).valid) << applied;
        EXPECT_EQ(ParseHttpUrl(applied).port, 8080) << applied;
        EXPECT_EQ(ParseHttpUrl(applied).host, ParseHttpUrl(url).host) << applied;
    }
    EXPECT_EQ(ApplyDefaultPort("http://h:/x", 8080), "http://h:8080/x");
    EXPECT_EQ(ApplyDefaultPort("http://h:/x", 80), "http://h:/x");
    // ... and a port 0 that the URL names is named all the same: "h:0:8080" was the result.
    EXPECT_EQ(ApplyDefaultPort("https://user:0/c#frag", 8080), "https://user:0/c#frag");
}

TEST(HttpUrlTest, ResolvesLocations) {
    const std::string base = "http://h:81/a/b/c?q=1";
    // An absolute location wins, "//" keeps only the base's scheme, and "/" keeps its host and
    // port; a bare name replaces the last segment "c"; ".." climbs one folder but never above the
    // root, so four from /a/b/ end at "/".
    EXPECT_EQ(ResolveHttpLocation(base, "https://other/x"), "https://other/x");
    EXPECT_EQ(ResolveHttpLocation(base, "//other:82/x"), "http://other:82/x");
    EXPECT_EQ(ResolveHttpLocation(base, "/x/y?z"), "http://h:81/x/y?z");
    EXPECT_EQ(ResolveHttpLocation(base, "d"), "http://h:81/a/b/d");
    EXPECT_EQ(ResolveHttpLocation(base, "../d"), "http://h:81/a/d");
    EXPECT_EQ(ResolveHttpLocation(base, "../../../../d"), "http://h:81/d");
    EXPECT_EQ(ResolveHttpLocation(base, "./"), "http://h:81/a/b/");
    EXPECT_EQ(ResolveHttpLocation(base, "?r=2"), "http://h:81/a/b/c?r=2");
    EXPECT_EQ(ResolveHttpLocation(base, "/next?to=http://x"), "http://h:81/next?to=http://x");
    EXPECT_EQ(ResolveHttpLocation("http://h", "d"), "http://h/d");
}

// Both clients ask before they follow a redirect: leaving https is refused, anything else is not.
TEST(HttpUrlTest, ARedirectThatLeavesHttpsIsRefused) {
    struct Case {
        const char* from;
        const char* to;
        bool refused;
    };
    const Case cases[] = {
        {"https://h/list", "http://h/list", true},
        {"HTTPS://h/list", "http://mirror:8080/list", true},
        {"https://h/list", "ftp://h/list", true},
        {"https://h/list", "not a url", true},
        {"https://h/list", "https://mirror/list", false},
        {"https://h/list", "HTTPS://mirror/list", false},
        {"http://h/list", "http://mirror/list", false},
        {"http://h/list", "https://mirror/list", false},
    };
    // From https, in any letter case, the target must stay on https, so plain http, another scheme
    // and an unparsable target are refused; from http any redirect passes, https included.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        if (!c.refused) {
            EXPECT_NO_THROW(CheckRedirect(c.from, c.to));
            continue;
        }
        try {
            CheckRedirect(c.from, c.to);
            // This line runs only if CheckRedirect returned for a refused case; a refusal is a
            // Protocol failure whose message ends with the target as given.
            ADD_FAILURE() << "followed";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.Failure(), HttpFailure::Protocol);
            EXPECT_EQ(std::string(error.what()),
                      std::string("Refused a redirect that leaves https: ") + c.to);
        }
    }
}

}  // namespace
}  // namespace vu::platform
