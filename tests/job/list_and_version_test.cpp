// Job preparation, the package list fetch and the server version check, with a scripted HTTP
// client: addresses, ports, the download base, the lines kept, failures and the check codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/error_update.h"
#include "job/stage_harness.h"
#include "platform/file_system.h"

namespace vu {
namespace {

using test::Notice;

class ListAndVersionTest : public test::StageTest {
protected:
    // Runs the check, returning the failure code (0 without one) and the check code.
    std::pair<std::int32_t, std::int32_t> Check(test::StageJob& job, std::string* message = nullptr) {
        // Starts at -1, which no case expects, so every expectation shows that CheckServerVersion
        // wrote the code itself, on failure as well.
        std::int32_t checkCode = -1;
        try {
            job.CheckServerVersion(checkCode);
            return {0, checkCode};
        } catch (const ErrorUpdate& error) {
            if (message) *message = error.what();
            // The check code is kept on failure too: a version below the range gives {0x0E000100,
            // 1}, one above it {0x0E000100, 2}.
            return {error.Code, checkCode};
        }
    }
};

// The digits after "?id=" when the address is the URL followed by them; -1 otherwise.
long long IdAfter(const std::string& address, const std::string& url, std::size_t maxDigits) {
    const std::string prefix = url + "?id=";
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (address.rfind(prefix, 0) != 0) return -1;
    const std::string digits = address.substr(prefix.size());
    // Bounding the digit count keeps std::stoll from overflowing: with maxDigits 7, an address
    // ending in "?id=1234567" gives 1234567 and one with eight digits gives -1.
    if (digits.empty() || digits.size() > maxDigits ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return -1;
    }
    return std::stoll(digits);
}

TEST_F(ListAndVersionTest, PreparationSetsTheDownloadBaseAndItsPortAndDropsTheEngineLog) {
    test::WriteFileBytes(Work("vekpatch.log"), "old");
    // The list address uses backslashes; the download base is its folder written with slashes, and
    // both ports come from the authority, 8081 here.
    auto& job = NewJob("http://files.test:8081\\upd\\plist.txt");
    EXPECT_EQ(job.FDownloadUrl, "http://files.test:8081/upd/");
    EXPECT_EQ(job.FallbackDownloadUrl, job.FDownloadUrl);
    EXPECT_EQ(job.Port, 8081);
    EXPECT_EQ(job.RetryPort, 8081);
    EXPECT_FALSE(platform::FileExists(Work("vekpatch.log")));
    EXPECT_FALSE(platform::FileExists(Work("flist.txt"))) << "nothing is created yet";
}

TEST_F(ListAndVersionTest, TheListIsAskedForWithAnIdUnlessItsUrlHasAQuery) {
    const std::string plain = "http://files.test/upd/plist.txt";
    auto& job = NewJob(plain);
    // A CR LF, a lone CR and a lone LF each end a line; the blank line is kept as an empty entry
    // and the final LF adds none, so five entries result.
    script_->Add({"a.dll\tD\r\nb.dll\tD\rc.dll\tD\n\nd.dll\tD\n"});
    EXPECT_FALSE(job.FetchPackageList());
    // A plain list address gets "?id=" and one to seven digits appended.
    EXPECT_GE(IdAfter(script_->Gets().at(0).request.url, plain, 7), 0)
        << script_->Gets().at(0).request.url;
    EXPECT_EQ(job.PackageList, (std::vector<std::string>{"a.dll\tD", "b.dll\tD", "c.dll\tD", "",
                                                         "d.dll\tD"}));

    const std::string withQuery = "http://files.test/upd/list.php?channel=beta";
    auto& second = NewJob(withQuery);
    script_->Add({""});
    EXPECT_FALSE(second.FetchPackageList());
    // An address that already has a query is sent as it stands, with no id added.
    EXPECT_EQ(script_->Gets().at(1).request.url, withQuery);
    EXPECT_TRUE(second.PackageList.empty());

    // The working subfolder after "#" is not sent, so the id goes before it.
    auto& third = NewJob(plain + "#data*hd");
    script_->Add({""});
    EXPECT_FALSE(third.FetchPackageList());
    const std::string url = script_->Gets().at(2).request.url;
    const auto hash = url.find('#');
    ASSERT_NE(hash, std::string::npos) << url;
    EXPECT_EQ(url.substr(hash), "#data*hd");
    EXPECT_GE(IdAfter(url.substr(0, hash), plain, 7), 0) << url;
}

TEST_F(ListAndVersionTest, AListThatCannotBeFetchedEndsTheJob) {
    auto& job = NewJob();
    // Every queued answer is a 404, so each request the fetch makes here fails.
    for (int i = 0; i < 3; ++i) script_->Add({"", test::StatusFailure(404, "HTTP/1.1 404 Not Found")});
    EXPECT_EQ(test::ErrorUpdateOf([&] { job.FetchPackageList(); }),
              (test::Raised{0x0E000002, "Download List Fail"}));
    // The error log line starts with the code in decimal, 0x0E000002 being 234881026, then a tab.
    EXPECT_NE(ErrorLogText().find("234881026\t[GetPlist Err]("), std::string::npos)
        << ErrorLogText();
}

// A package list is capped in bytes (by the transfer) and in lines: over either cap, the job
// ends as for a list that could not be fetched, with error lines naming the cap.
TEST_F(ListAndVersionTest, AListOverItsByteOrLineCapEndsTheJobNamingTheCap) {
    SizeCaps caps;
    caps.textBodyBytes = 24;
    caps.listLines = 3;
    struct Case {
        std::string body;
        const char* capLine;  // nullptr: the list is taken
    };
    // The first two cases have three lines, the CR LF ending adding no fourth; the third has a
    // fourth line "d", the fourth shows that empty lines count, and the fifth is one byte over the
    // 24-byte cap.
    const std::vector<Case> cases{
        {"a\tD\nb\tD\nc\tD", nullptr},
        {"a\tD\nb\tD\nc\tD\r\n", nullptr},
        {"a\tD\nb\tD\nc\tD\nd", "The package list has more than 3 lines, the cap on a package list"},
        {"\n\n\n\n", "The package list has more than 3 lines, the cap on a package list"},
        {std::string(25, 'x'), "The answer is longer than 24 bytes, the cap on a list or version file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto& job = NewJob();
        job.SetSizeCaps(caps);
        script_->Add({c.body});
        const auto raised = test::ErrorUpdateOf([&] { job.FetchPackageList(); });
        if (c.capLine == nullptr) {
            EXPECT_EQ(raised, std::nullopt);
            // Under both caps all three lines are kept and nothing reaches the error log.
            EXPECT_EQ(job.PackageList.size(), 3u);
            EXPECT_EQ(ErrorLogText(), "");
            continue;
        }
        EXPECT_EQ(raised, (test::Raised{0x0E000002, "Download List Fail"}));
        // Over either cap no line is kept, and the cap is named in both the error log and the job
        // log.
        EXPECT_TRUE(job.PackageList.empty());
        EXPECT_NE(ErrorLogText().find(c.capLine), std::string::npos) << ErrorLogText();
        EXPECT_NE(JobLogText().find(c.capLine), std::string::npos) << JobLogText();
    }
}

TEST_F(ListAndVersionTest, TheServerVersionRangeDecidesByTextComparison) {
    struct Case {
        const char* version;
        const char* versionFile;
        std::int32_t failure;
        std::int32_t checkCode;
    };
    // Both bounds are inclusive: 1.0.0 and 1.0.5 pass, 0.9.9 below gives check code 1 and 1.0.6
    // above gives 2. Section names, key names and versions compare without regard to case, so
    // 1.0.3B lies between 1.0.3a and 1.0.3b. Without VersionVal, 1.0.3 fails as above the range,
    // while an empty version against a file with no [Info] section passes.
    const char* range = "[Info]\r\nVersionBegin=1.0.0\r\nVersionVal=1.0.5\r\n";
    const std::vector<Case> cases = {
        {"1.0.3", range, 0, 0},
        {"1.0.0", range, 0, 0},
        {"1.0.5", range, 0, 0},
        {"0.9.9", range, 0x0E000100, 1},
        {"1.0.6", range, 0x0E000100, 2},
        {"1.0.10", "[Info]\nVersionBegin=1.0.0\nVersionVal=1.0.9\n", 0, 0},  // as text, 1.0.10 < 1.0.9
        {"1.0.3B", "[info]\nversionbegin=1.0.3a\nVERSIONVAL=1.0.3b\n", 0, 0},
        {"1.0.3", "[Info]\nVersionBegin=1.0.0\n", 0x0E000100, 2},
        {"", "[Other]\nx=1\n", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " against " + c.versionFile);
        auto& job = NewJob("http://files.test/upd/plist.txt", VU_FLAG_DOWNLOAD_ONLY, c.version);
        // Cleared so that only the notices of this check are compared.
        notices_.clear();
        script_->Add({c.versionFile});
        std::string message;
        const auto [failure, checkCode] = Check(job, &message);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(checkCode, c.checkCode);
        if (failure == 0) {
            // A passing check sends one notice, 0x05000000 with zero values and empty text; a
            // failing one sends none.
            EXPECT_EQ(notices_, (std::vector<Notice>{{0x05000000, 0, 0, ""}}));
        } else {
            EXPECT_EQ(message, "Version not Right");
            EXPECT_TRUE(notices_.empty());
        }
        EXPECT_FALSE(platform::FileExists(Work("vlt.tmp"))) << "the file is deleted after reading";
    }
    const auto gets = script_->Gets();
    // The version file is fetched as vuver.dat beside the package list, with "?id=" and up to six
    // digits.
    EXPECT_GE(IdAfter(gets.at(0).request.url, "http://files.test/upd/vuver.dat", 6), 0)
        << gets.at(0).request.url;
}

TEST_F(ListAndVersionTest, AReadOnlyLeftoverIsReplacedBeforeReading) {
    // The leftover holds a range of 9 to 9, which would reject 1.0.3; the check passing shows the
    // download replaced it despite the read-only attribute.
    test::WriteFileBytes(Work("vlt.tmp"), "[Info]\r\nVersionBegin=9\r\nVersionVal=9\r\n");
    platform::WriteAttributes(Work("vlt.tmp"), platform::kAttributeReadOnly);
    auto& job = NewJob("http://files.test/upd/plist.txt", VU_FLAG_DOWNLOAD_ONLY, "1.0.3");
    script_->Add({"[Info]\nVersionBegin=1.0.0\nVersionVal=1.0.5\n"});
    EXPECT_EQ(Check(job), std::make_pair(0, 0));
}

TEST_F(ListAndVersionTest, AVersionFileThatCannotBeFetchedLeavesTheFolderAsItWas) {
    test::WriteFileBytes(Work("vlt.tmp"), "saved version list");
    auto& job = NewJob("http://files.test/upd/plist.txt", VU_FLAG_DOWNLOAD_ONLY, "1.0.3");
    // Each answer is a refused connection, so the version file never arrives.
    for (int i = 0; i < 3; ++i) script_->Add({"", test::SocketFailure(10061, "Connection refused")});
    std::string message;
    // The failure is 0x0E000101 with check code 0, unlike the 0x0E000100 of a version out of
    // range.
    EXPECT_EQ(Check(job, &message), std::make_pair(0x0E000101, 0));
    EXPECT_EQ(message, "Download VerList Fail");
    // The leftover vlt.tmp keeps its bytes when the fetch fails.
    EXPECT_EQ(test::ReadFileBytes(Work("vlt.tmp")), "saved version list");
}

}  // namespace
}  // namespace vu
