#include "context/options.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "context/work_paths.h"
#include "platform/locale_format.h"

namespace vu {
namespace {

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeWorkPaths("C:\\Client\\RaVuviraZut.dll", "C:\\Client\\c.exe");
    }
    void TearDown() override { FinalizeWorkPaths(); }
};

TEST_F(OptionsTest, LimitSpeedTakesOnlyPositiveIntegers) {
    EXPECT_EQ(GetOption("LimitSpeed"), "2147483647");
    const struct {
        const char* name;
        const char* value;
        std::int32_t expected;
    } steps[] = {
        {"LimitSpeed", "0", 2147483647},
        {"LimitSpeed", "abc", 2147483647},
        {"LimitSpeed", "-5", 2147483647},
        {"LimitSpeed", "", 2147483647},
        {"limitspeed", "65536", 65536},
        {"LimitSpeed", "12abc", 65536},
        {"LimitSpeed", "99999999999", 65536},
        {"LimitSpeed", " 5", 5},
        {"LIMITSPEED", "+42", 42},
        {"LimitSpeed", "2147483647", 2147483647},
        {"LimitSpeed", "1", 1},
    };
    // Steps run in order on one value, so a refused text leaves the previous value: "12abc" and
    // "99999999999" keep 65536, and the first four keep the default. Names match without case, and
    // a leading space or plus sign is accepted.
    for (const auto& step : steps) {
        SetOption(step.name, step.value);
        EXPECT_EQ(LimitSpeed.load(), step.expected) << step.name << "=" << step.value;
        EXPECT_EQ(GetOption("limitSPEED"), std::to_string(step.expected));
    }
}

TEST_F(OptionsTest, DownloadPathTakesEffectWhenTheNextJobStarts) {
    SetOption("DownloadPath", "D:\\Apps");
    // SetOption changes BaseWorkDir at once, while GetOption goes on reporting the applied path
    // until ResetWorkPaths.
    EXPECT_EQ(GetOption("DownloadPath"), "C:\\Client\\");
    EXPECT_EQ(BaseWorkDir(), "D:\\Apps\\");
    ResetWorkPaths();
    EXPECT_EQ(GetOption("downloadpath"), "D:\\Apps\\");
    // The cache stays beside the module.
    EXPECT_EQ(CacheDir(), "C:\\Client\\DlCache\\");
}

TEST_F(OptionsTest, DownloadPathGainsOneTrailingBackslash) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:\\Apps\\", "D:\\Apps\\"}, {"", "\\"}, {"E:", "E:\\"}};
    for (const auto& [value, base] : cases) {
        SetOption("DownloadPath", value);
        ResetWorkPaths();
        EXPECT_EQ(GetOption("DownloadPath"), base) << value;
    }
}

// A host reads "DownloadPath" into a buffer of 260 bytes: a longer text would overrun it.
TEST_F(OptionsTest, DownloadPathThatWouldNotFitTheHostsBufferIsRefused) {
    const std::string accepted = "D:\\Apps\\";
    SetOption("DownloadPath", accepted);
    const struct {
        std::size_t length;
        bool endsWithBackslash;
        bool taken;
    } cases[] = {
        {258, false, true},  {259, true, true},    {259, false, false},
        {260, true, false},  {1500, false, false},
    };
    for (const auto& c : cases) {
        // The value is "D:\" plus x's plus the optional backslash, exactly c.length characters
        // long. A taken value ends in one backslash and is at most 259 long: 258 without a
        // backslash becomes 259, while 259 without one would become 260 and is refused, leaving
        // "D:\Apps\".
        std::string value = "D:\\" + std::string(c.length - 3 - (c.endsWithBackslash ? 1 : 0), 'x');
        if (c.endsWithBackslash) value += '\\';
        ASSERT_EQ(value.size(), c.length);
        SetOption("DownloadPath", value);
        ResetWorkPaths();
        const std::string expected = c.taken ? (c.endsWithBackslash ? value : value + '\\') : accepted;
        EXPECT_EQ(BaseWorkDir(), expected) << c.length;
        EXPECT_EQ(GetOption("DownloadPath"), expected) << c.length;
        EXPECT_LT(GetOption("DownloadPath")->size(), kOptionBufferSize);
        // Restores the accepted path so that each refusal is measured against the same value.
        SetOption("DownloadPath", accepted);
    }
}

TEST_F(OptionsTest, AWorkingFolderTooLongForTheHostsBufferReadsEmpty) {
    const std::string folder = "C:\\" + std::string(300, 'x') + "\\";
    // A folder of more than 300 characters reads as empty rather than cut short.
    InitializeWorkPaths(folder + "RaVuviraZut.dll", folder + "c.exe");
    EXPECT_EQ(GetOption("DownloadPath"), "");
}

TEST_F(OptionsTest, CurrentSpeedHasTwoDecimalsAndTheLocaleSeparator) {
    const std::string separator = platform::DecimalSeparator();
    const auto withSeparator = [&](std::string text) {
        return text.replace(text.find('.'), 1, separator);
    };
    EXPECT_EQ(GetOption("CurrentSpeed"), withSeparator("0.00"));
    const struct {
        double speed;
        const char* expected;
    } cases[] = {
        {153600.5, "153600.50"}, {1234.567, "1234.57"}, {0.994, "0.99"},
        {99.999, "100.00"},      {0.5, "0.50"},          {1e9, "1000000000.00"},
    };
    for (const auto& c : cases) {
        CurrentSpeed = c.speed;
        EXPECT_EQ(GetOption("currentspeed"), withSeparator(c.expected)) << c.speed;
    }
}

TEST_F(OptionsTest, CurrentSpeedCannotBeSet) {
    // The write is ignored, and the value stays at its starting 0.
    SetOption("CurrentSpeed", "5");
    EXPECT_EQ(CurrentSpeed.load(), 0.0);
}

TEST_F(OptionsTest, UnknownKeysAreIgnored) {
    SetOption("Limit Speed", "100");
    SetOption("DownloadPathX", "D:\\Apps");
    SetOption("", "1");
    EXPECT_EQ(LimitSpeed.load(), 2147483647);
    EXPECT_EQ(BaseWorkDir(), "C:\\Client\\");
    // Lookups are exact apart from case: a trailing space or extra letters make a name unknown,
    // and GetOption answers nullopt.
    for (const char* name : {"", "Limit", "LimitSpeedX", "CurrentSpeed ", "WorkDir"}) {
        EXPECT_EQ(GetOption(name), std::nullopt) << name;
    }
}

TEST(DecimalSeparator, IsThePointInTheLocalesTheSuitesRunIn) {
    // Both the default run and the Chinese one use ".".
    const char* const locale = std::getenv("LC_ALL");
    // Skipped where LC_ALL is unset, since the locale is then not one the suites set.
    if (locale == nullptr) GTEST_SKIP() << "LC_ALL is not set";
    EXPECT_EQ(platform::DecimalSeparator(), ".") << locale;
}

}  // namespace
}  // namespace vu
