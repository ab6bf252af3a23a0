// The byte rules of ANSI code pages: separators and markers found only where they are
// characters of their own, never as the second byte of a two-byte character.
#include <gtest/gtest.h>

#include <string>

#include "text/ansi_charset.h"

namespace vu {
namespace {

const AnsiCharset kWestern(1252);
const AnsiCharset kChinese(936);

// In code page 936 "\x9C\x5C" is one character whose second byte is the backslash's, and
// "\x81\x7C", "\x81\x40", "\x81\x7E" are characters whose second bytes are '|', '@' and '~'.
const std::string kTwoByteBackslash = "\x9C\x5C";

TEST(AnsiCharset, SearchesFindOnlyCharactersOfTheirOwn) {
    const struct {
        std::string text;
        std::size_t firstWestern, firstChinese;  // FindFirstOf(text, "\\")
        std::size_t lastWestern, lastChinese;    // FindLastOf(text, "\\")
    } cases[] = {
        {"a\\" + kTwoByteBackslash, 1, 1, 3, 1},
        {kTwoByteBackslash + "\\b", 1, 2, 2, 2},
        {kTwoByteBackslash, 1, std::string::npos, 1, std::string::npos},
        {"\x9C", std::string::npos, std::string::npos, std::string::npos, std::string::npos},
        {"\x9C\\\\", 1, 2, 2, 2},  // the first backslash ends the character, the second stands alone
        {"", std::string::npos, std::string::npos, std::string::npos, std::string::npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kWestern.FindFirstOf(c.text, "\\"), c.firstWestern);
        EXPECT_EQ(kChinese.FindFirstOf(c.text, "\\"), c.firstChinese);
        EXPECT_EQ(kWestern.FindLastOf(c.text, "\\"), c.lastWestern);
        EXPECT_EQ(kChinese.FindLastOf(c.text, "\\"), c.lastChinese);
    }
    EXPECT_EQ(kChinese.FindFirstOf("a\\b\\c", "\\", 2), 3u);
}

TEST(AnsiCharset, ReplacesEndsAndCountsByCharacter) {
    const struct {
        std::string text;
        std::string replacedWestern, replacedChinese;  // Replaced(text, '\\', '/')
        bool endsWestern, endsChinese;                 // EndsWith(text, '\\')
        std::size_t countWestern, countChinese;
    } cases[] = {
        {"oracle\\" + kTwoByteBackslash + "\\a", "oracle/\x9C//a", "oracle/\x9C\x5C/a", false, false, 11, 10},
        {"d\\" + kTwoByteBackslash, "d/\x9C/", "d/\x9C\x5C", true, false, 4, 3},
        {"d\\" + kTwoByteBackslash + "\\", "d/\x9C//", "d/\x9C\x5C/", true, true, 5, 4},
        {"", "", "", false, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kWestern.Replaced(c.text, '\\', '/'), c.replacedWestern);
        EXPECT_EQ(kChinese.Replaced(c.text, '\\', '/'), c.replacedChinese);
        EXPECT_EQ(kWestern.EndsWith(c.text, '\\'), c.endsWestern);
        EXPECT_EQ(kChinese.EndsWith(c.text, '\\'), c.endsChinese);
        EXPECT_EQ(kWestern.CharCount(c.text), c.countWestern);
        EXPECT_EQ(kChinese.CharCount(c.text), c.countChinese);
    }
}

TEST(AnsiCharset, MarkersInsideTwoByteCharactersAreNotHeld) {
    for (const char marker : {'|', '@', '~'}) {
        const std::string text = std::string("\x81") + marker + ".dat";
        SCOPED_TRACE(text);
        EXPECT_TRUE(kWestern.Holds(text, marker));
        EXPECT_FALSE(kChinese.Holds(text, marker));
        EXPECT_TRUE(kChinese.Holds(text + marker, marker));
    }
}

TEST(AnsiCharset, FoldsCaseOnlyOutsideTwoByteCharacters) {
    EXPECT_TRUE(kChinese.SameName("FList.TXT", "flist.txt"));
    EXPECT_FALSE(kChinese.SameName("\xB0\x41", "\xB0\x61"));
    EXPECT_TRUE(kWestern.SameName("\xB0\x41", "\xB0\x61"));
}

}  // namespace
}  // namespace vu
