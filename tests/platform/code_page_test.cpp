/*
 * Checks the ANSI code page conversions against whatever page the process runs under. Byte-level
 * expectations exist only for pages 936 and 1252, and other pages skip after the plain-text
 * checks. A locale test ties the reported page to LC_ALL. A last test checks the rough shape of
 * the local date-time text.
 */
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include "platform/date_time.h"

namespace vu::platform {
namespace {

// The suites run under the default locale and under a Chinese one; each checks its own page.
TEST(CodePage, ConvertsTheAnsiPageToUtf8) {
    EXPECT_EQ(AnsiToUtf8("plain ascii"), "plain ascii");
    EXPECT_EQ(AnsiToUtf8(""), "");
    // Only pages 936 and 1252 have known byte expectations. Any other page skips here, and
    // failures already recorded by the ASCII and empty-string checks above still count.
    switch (AnsiCodePage()) {
        case 936:
            // "更新中断" in code page 936
            EXPECT_EQ(AnsiToUtf8("\xB8\xFC\xD0\xC2\xD6\xD0\xB6\xCF"), "\xE6\x9B\xB4\xE6\x96\xB0\xE4\xB8\xAD\xE6\x96\xAD");
            break;
        case 1252:
            EXPECT_EQ(AnsiToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
            break;
        default:
            GTEST_SKIP() << "no expectation for code page " << AnsiCodePage();
    }
}

TEST(CodePage, ConvertsUtf8ToTheAnsiPageOnlyWhenExact) {
    EXPECT_EQ(Utf8ToAnsi("plain ascii"), "plain ascii");
    EXPECT_EQ(Utf8ToAnsi(""), "");
    // The result is an optional. A UTF-8 sequence cut short yields nullopt on every page, before
    // the page-specific cases below.
    EXPECT_EQ(Utf8ToAnsi("bad \xC3"), std::nullopt);  // cut in the middle of a character
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // "中文"
    switch (AnsiCodePage()) {
        case 936:
            EXPECT_EQ(Utf8ToAnsi(chinese), "\xD6\xD0\xCE\xC4");
            break;
        case 1252:
            EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
            // In page 1252 a character the page cannot hold makes the whole conversion return
            // nullopt rather than a lossy string.
            EXPECT_EQ(Utf8ToAnsi(chinese), std::nullopt);  // no stand-in such as "?"
            break;
        default:
            GTEST_SKIP() << "no expectation for code page " << AnsiCodePage();
    }
}

TEST(CodePage, FollowsTheLocale) {
    const char* locale = std::getenv("LC_ALL");
    if (locale == nullptr) GTEST_SKIP() << "LC_ALL not set";
    // A set LC_ALL starting with "zh_CN" must give page 936, and any other set value gives 1252.
    // An unset LC_ALL skips the test.
    EXPECT_EQ(AnsiCodePage(), std::string(locale).starts_with("zh_CN") ? 936u : 1252u);
}

TEST(DateTime, LocalDateTimeTextHoldsTheYearAndTheTime) {
    const std::string text = LocalDateTimeText();
    // Only the shape is checked: "20" from a year in the 2000s, a colon from the time, and a space
    // between date and time.
    EXPECT_NE(text.find("20"), std::string::npos) << text;
    EXPECT_NE(text.find(':'), std::string::npos) << text;
    EXPECT_NE(text.find(' '), std::string::npos) << text;
}

}  // namespace
}  // namespace vu::platform
