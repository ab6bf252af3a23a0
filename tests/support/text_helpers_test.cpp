// The one-line text helpers of paths, URLs and values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "support/path_helpers.h"
#include "support/url_helpers.h"
#include "support/value_helpers.h"
#include "text/ascii.h"

namespace vu {
namespace {

TEST(TextHelpers, TransformTheirInputAsDocumented) {
    using Transform = std::function<std::string(const std::string&)>;
    const struct {
        const char* name;
        Transform transform;
        std::string input;
        std::string expected;
    } cases[] = {
        {"AddTrailingBackslash", AddTrailingBackslash, "C", "C:\\"},
        {"AddTrailingBackslash", AddTrailingBackslash, "d", "d:\\"},
        {"AddTrailingBackslash", AddTrailingBackslash, "7", "7\\"},
        {"AddTrailingBackslash", AddTrailingBackslash, "C:", "C:"},
        {"AddTrailingBackslash", AddTrailingBackslash, "D:\\apps", "D:\\apps\\"},
        {"AddTrailingBackslash", AddTrailingBackslash, "D:\\apps\\", "D:\\apps\\"},
        {"AddTrailingBackslash", AddTrailingBackslash, "", ""},
        {"BackslashToSlash", BackslashToSlash, "a\\b\\\\c/", "a/b//c/"},
        {"SlashToBackslash", SlashToBackslash, "a/b//c\\", "a\\b\\\\c\\"},
        {"FolderOfPath", FolderOfPath, "C:\\Game\\bin\\run.exe", "C:\\Game\\bin\\"},
        {"FolderOfPath", FolderOfPath, "C:run.exe", "C:"},
        {"FolderOfPath", FolderOfPath, "run.exe", ""},
        {"MakeUrlFolder", MakeUrlFolder, "a\\b", "a/b/"},
        {"MakeUrlFolder", MakeUrlFolder, "a/b/", "a/b/"},
        {"MakeUrlFolder", MakeUrlFolder, "", ""},
        {"ExtractUrlPath", ExtractUrlPath, "http://host/a/b/c.zip", "http://host/a/b/"},
        {"ExtractUrlPath", ExtractUrlPath, "http://host/a/b/", "http://host/a/b/"},
        {"ExtractUrlPath", ExtractUrlPath, "c.zip", "c.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.transform(c.input), c.expected) << c.name << "(" << c.input << ")";
}

// Code page 936 writes 淺 as 9C 5C, whose second byte is the backslash's: the helpers take it for
// one character there, and for "œ" and a backslash in code page 1252.
TEST(TextHelpers, PathHelpersTakeSeparatorsAsCharactersOfTheAnsiCodePage) {
    const std::uint32_t codePage = platform::AnsiCodePage();
    if (codePage != 1252 && codePage != 936) GTEST_SKIP() << "no cases for code page " << codePage;
    using Transform = std::function<std::string(const std::string&)>;
    const struct {
        const char* name;
        Transform transform;
        std::string input;
        std::string western;  // the result in code page 1252
        std::string chinese;  // the result in code page 936
    } cases[] = {
        {"BackslashToSlash", BackslashToSlash, "oracle\\\x9C\x5C\\a.dat", "oracle/\x9C//a.dat", "oracle/\x9C\x5C/a.dat"},
        {"SlashToBackslash", SlashToBackslash, "oracle/\x9C\x5C/a.dat", "oracle\\\x9C\x5C\\a.dat", "oracle\\\x9C\x5C\\a.dat"},
        {"FolderOfPath", FolderOfPath, "C:\\d\\\x9C\x5C", "C:\\d\\\x9C\x5C", "C:\\d\\"},
        {"FolderOfPath", FolderOfPath, "\x9C\x5C", "\x9C\x5C", ""},
        {"AddTrailingBackslash", AddTrailingBackslash, "C:\\\x9C\x5C", "C:\\\x9C\x5C", "C:\\\x9C\x5C\\"},
        {"MakeUrlFolder", MakeUrlFolder, "upd\\\x9C\x5C", "upd/\x9C/", "upd/\x9C\x5C/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.transform(c.input), codePage == 936 ? c.chinese : c.western) << c.name << " " << c.input;
    }
}

TEST(TextHelpers, AsciiCaseFoldsOnlyTheAsciiLettersWhateverTheLocale) {
    // 0xC4 and 0xE4 are one letter in two cases in Latin-1; a locale-dependent fold would
    // equate them, and fold a second byte of a two-byte character.
    const struct {
        std::string a;
        std::string b;
        bool equal;
    } cases[] = {
        {"DownloadPath", "downloadpath", true}, {"LIMITSPEED", "LimitSpeed", true},
        {"\xC4", "\xE4", false},               {"@[`{", "@[`{", true},
        {"@", "`", false},                      {"[", "{", false},
        {"abc", "abcd", false},                 {"", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " ~ " << c.b;
    EXPECT_EQ(AsciiLowered("A\xC4z@[Z"), "a\xC4z@[z");
    EXPECT_EQ(AsciiUppered("a\xE4Z`{z"), "A\xE4Z`{Z");
    EXPECT_TRUE(StartsWithIgnoringAsciiCase("HTTP://h", "http://"));
    EXPECT_FALSE(StartsWithIgnoringAsciiCase("http", "http://"));
    EXPECT_TRUE(EndsWithIgnoringAsciiCase("a.TEMP", ".temp"));
    EXPECT_FALSE(EndsWithIgnoringAsciiCase("temp", ".temp"));
}

TEST(TextHelpers, SelectAValue) {
    EXPECT_EQ(SelectValue(true, 0x0E000101, 7), 0x0E000101);
    EXPECT_EQ(SelectValue(false, 0x0E000101, 7), 7);
}

}  // namespace
}  // namespace vu
