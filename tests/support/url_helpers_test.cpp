#include "support/url_helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"

namespace vu {
namespace {

TEST(PortOfUrl, ReadsADecimalPortAfterTheUserAndPassword) {
    const struct {
        const char* url;
        std::int32_t port;
    } cases[] = {
        {"http://host:8080/list/files.txt", 8080},
        {"http://host/list/files.txt", 80},
        {"http://host:x/list/files.txt", 80},
        {"http://host:/list", 80},
        {"http://user:pass@host/list", 80},
        {"http://user:pass@host:81/list", 81},
        {"http://host:81", 81},
        {"http://host:81?id=1", 81},
        {"http:\\\\host:82\\list\\files.txt", 82},
        {"host:8080/list", 80},
        {"://host:8080/list", 80},
        {"http://[::1]:8081/list", 8081},
        {"http://[::1]/list", 80},
        {"http://host:-5/", 80},
        {"http://host:99999999999/", 80},
        {"", 80},
        {":8080", 80},
    };
    for (const auto& c : cases) EXPECT_EQ(PortOfUrl(c.url, 80), c.port) << c.url;
    EXPECT_EQ(PortOfUrl("http://host/", 8000), 8000);
}

TEST(EncodeUtf8Url, EncodesEachPartByItsOwnRules) {
    const struct {
        const char* url;
        const char* encoded;
    } cases[] = {
        // Path and document: only control characters, space # % * + < >, DEL and bytes from 0x80
        // up are encoded.
        {"http://host/dir a/file+1.zip", "http://host/dir%20a/file%2B1.zip"},
        {"http://host/a\tb\x7F/c\r\n.zip", "http://host/a%09b%7F/c%0D%0A.zip"},
        {"http://host/c#/%*<>/x.zip", "http://host/c%23/%25%2A%3C%3E/x.zip"},
        {"http://host/a-b_c.d~e!,;(')&$@:/f.zip", "http://host/a-b_c.d~e!,;(')&$@:/f.zip"},
        {"http://host/\xE4\xB8\xAD\xE6\x96\x87/\xE4\xB8\xAD\xE6\x96\x87.zip",
         "http://host/%E4%B8%AD%E6%96%87/%E4%B8%AD%E6%96%87.zip"},
        // Query: letters and digits kept, space to '+', everything else encoded, '?' included.
        {"http://host/list.php?id=a b&v=1.2", "http://host/list.php%3Fid%3Da+b%26v%3D1%2E2"},
        {"http://host?x", "http://host%3Fx"},
        // Without '?' the query starts at the first '=', after the last slash before it.
        {"http://host/dir/get=1 2/x", "http://host/dir/get%3D1+2%2Fx"},
        // User and password and the fragment are dropped; the port stays.
        {"http://user:pass@host:8080/a/b.zip#part", "http://host:8080/a/b.zip"},
        {"http://host:/a", "http://host/a"},
        {"http://host#top", "http://host"},
        // Backslashes count as slashes.
        {"http:\\\\host\\a b\\c.zip", "http://host/a%20b/c.zip"},
        // Not a URL: encoded as a path alone.
        {"", ""},
        {"://", "://"},
        {"dir a/b.zip", "dir%20a/b.zip"},
        {":8080", ":8080"},
        {"http://", "http://"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeUtf8Url(c.url), c.encoded) << c.url;
    // Found by the URL fuzz target: a NUL byte went out as it was.
    EXPECT_EQ(EncodeUtf8Url(std::string("//other.host/x\0", 15)), "//other.host/x%00");
}

// Whatever the bytes after the host, the result holds only printable ASCII there;
// a garbage host is copied, but never crashes either.
TEST(EncodeUtf8Url, AnyBytesAfterTheHostComeOutAsPlainAscii) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    for (const std::string& input : {every, "http://h/" + every, "http://h/?" + every, "http://h/a=" + every}) {
        const std::string encoded = EncodeUtf8Url(input);
        for (const char c : encoded) {
            ASSERT_GT(static_cast<unsigned char>(c), ' ') << input;
            ASSERT_LT(static_cast<unsigned char>(c), 0x7F) << input;
        }
    }
    for (const std::string& input : {"http://" + every, std::string("\xFF://\xFE@\x80:\x81/\x82?\x83#\x84"),
                                     std::string("a\0b c://", 9)}) {
        EXPECT_EQ(PortOfUrl(input, 80), 80);
        EXPECT_FALSE(EncodeUrl(input).empty());
    }
}

TEST(EncodeUrl, ConvertsFromTheAnsiCodePageBeforeEncoding) {
    switch (platform::AnsiCodePage()) {
        case 1252:
            EXPECT_EQ(EncodeUrl("http://host/caf\xE9 1.zip"), "http://host/caf%C3%A9%201.zip");
            break;
        case 936:
            EXPECT_EQ(EncodeUrl("http://host/\xD6\xD0\xCE\xC4.zip"), "http://host/%E4%B8%AD%E6%96%87.zip");
            break;
        default:
            GTEST_SKIP() << "no sample text for code page " << platform::AnsiCodePage();
    }
}

// A relative name appended to an encoded folder URL: every byte of it stays in the path, so a
// "#", "?" or "=" cannot start a fragment or a query.
TEST(EncodeUrlPath, KeepsEveryByteOfTheNameInThePath) {
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"h#frag.dat", "h%23frag.dat"},
        {"q?x=1.dat", "q%3Fx=1.dat"},
        {"d=1\\e f.dat", "d=1/e%20f.dat"},
        {"a+b%c*<>.zip", "a%2Bb%25c%2A%3C%3E.zip"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeUrlPath(c.path), c.encoded) << c.path;
}

// Code page 936 writes 淺 as 9C 5C: its second byte is the backslash's, and the name must reach
// the server as that one character (UTF-8 E6 B7 BA). In code page 1252 the same bytes are "œ\".
TEST(EncodeUrlPath, TakesSeparatorsAsCharactersOfTheAnsiCodePage) {
    const char* const name = "oracle\\\x9C\x5C\\a.dat";
    switch (platform::AnsiCodePage()) {
        case 1252:
            EXPECT_EQ(EncodeUrlPath(name), "oracle/%C5%93//a.dat");
            break;
        case 936:
            EXPECT_EQ(EncodeUrlPath(name), "oracle/%E6%B7%BA/a.dat");
            break;
        default:
            GTEST_SKIP() << "no sample text for code page " << platform::AnsiCodePage();
    }
}

}  // namespace
}  // namespace vu
