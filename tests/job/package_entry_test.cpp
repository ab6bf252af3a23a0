// Package list lines and entries: the fields read from a line, the names made from an entry name,
// the flags of its markers, and the checks that keep listed names inside the working folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/file_info.h"
#include "job/package_line.h"
#include "platform/code_page.h"

namespace vu {
namespace {

TEST(MarkerFilter, MakesTheLocalAndTheRecordName) {
    struct Case {
        const char* entry;
        const char* local;
        const char* record;
    };
    const std::vector<Case> cases = {
        {"!@tools\\setup.zip", "tools\\setup.zip", "tools\\setup.zip"},
        {"res|res105.pat", "res\\res105.pat", "res|res105.pat"},
        {"*/~?:a.dll", "a.dll", "a.dll"},
        {"a|\\b", "a\\b", "a|\\b"},          // the bar's backslash and the next collapse
        {"a\\\\\\b", "a\\\\b", "a\\\\\\b"},  // one pass: three backslashes leave two
        {"x||y", "x\\y", "x||y"},
        {"plain\\name.txt", "plain\\name.txt", "plain\\name.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalNameOf(c.entry), c.local) << c.entry;
        EXPECT_EQ(RecordNameOf(c.entry), c.record) << c.entry;
    }
    EXPECT_EQ(MarkerFilter("!@*/~?:|", 0xFF), "!@*/~?:|");
    EXPECT_EQ(MarkerFilter("!@*/~?:", 0b0000101), "!*");
}

// In code page 936 the second byte of a character may be '|', '@', '~' or '\\': it is part of the
// character, never a marker or a separator. Code page 1252 takes the same bytes one by one.
TEST(MarkerFilter, LeavesTwoByteCharactersOfTheAnsiCodePageWhole) {
    const std::uint32_t codePage = platform::AnsiCodePage();
    if (codePage != 1252 && codePage != 936) GTEST_SKIP() << "no cases for code page " << codePage;
    struct Case {
        std::string entry;
        std::string western;  // local name in code page 1252
        std::string chinese;  // local name in code page 936
    };
    const std::vector<Case> cases = {
        {"\x81|.dat", "\x81\\.dat", "\x81|.dat"},
        {"\x81@.dat", "\x81.dat", "\x81@.dat"},
        {"\x81~.dat", "\x81.dat", "\x81~.dat"},
        {"@d\\\x9C\x5C\\a.dat", "d\\\x9C\\a.dat", "d\\\x9C\x5C\\a.dat"},  // a pair collapses only in 1252
        {"!\x9C\x5C|a.pat", "\x9C\\a.pat", "\x9C\x5C\\a.pat"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalNameOf(c.entry), codePage == 936 ? c.chinese : c.western) << c.entry;
    }
    const TFileInfo tilde("\x81~.dat", LocalNameOf("\x81~.dat"), "D", -1);
    EXPECT_EQ(tilde.IsRemoval, codePage != 936);
    const TFileInfo bar("\x81|.dat", LocalNameOf("\x81|.dat"), "D", -1);
    EXPECT_EQ(bar.IsPatch, codePage != 936);
    EXPECT_EQ(FileNamePart("d\\\x9C\x5C"), codePage == 936 ? "\x9C\x5C" : "");
}

TEST(TFileInfo, TakesItsFlagsFromTheMarkersOfTheEntryName) {
    const TFileInfo all("!@*/~?:res|a.pat", "res\\a.pat", "D", 7);
    EXPECT_EQ(all.Name, "res|a.pat");
    EXPECT_EQ(all.LocalName, "res\\a.pat");
    EXPECT_TRUE(all.IsArchive && all.RunAfter && all.AlwaysVerify && all.RunOnce &&
                all.IsRemoval && all.IsOptional && all.HasColon && all.IsPatch);
    EXPECT_EQ(all.Size, 7);
    EXPECT_FALSE(all.Downloaded);

    const TFileInfo none("data\\a.pak", "data\\a.pak", "D", -1);
    EXPECT_FALSE(none.IsArchive || none.RunAfter || none.AlwaysVerify || none.RunOnce ||
                 none.IsRemoval || none.IsOptional || none.HasColon || none.IsPatch);
    const TFileInfo archive("!pkg.zip", "pkg.zip", "D", -1);
    EXPECT_TRUE(archive.IsArchive);
    EXPECT_FALSE(archive.RunAfter);
}

TEST(PatchSourceName, IsThePartBeforeTheBarWithoutItsExtension) {
    struct Case {
        const char* entry;
        const char* source;
    };
    const std::vector<Case> cases = {
        {"res.dat|res105.pat", "res"},
        {"data\\game.pak|p1.pat", "data\\game"},
        {"data.v2\\game|p1.pat", "data.v2\\game"},  // a dot in a folder is no extension
        {"a.b.c|x|y", "a.b"},
        {"plain.dll", ""},
    };
    for (const auto& c : cases) {
        const TFileInfo entry(c.entry, LocalNameOf(c.entry), "D", -1);
        EXPECT_EQ(PatchSourceName(entry), c.source) << c.entry;
    }
}

TEST(ParsePackageLine, ReadsTheFieldsAndSkipsLinesWithoutTwo) {
    struct Case {
        std::string line;
        bool parsed;
        const char* name;
        const char* digest;
        std::int64_t size;
    };
    const std::vector<Case> cases = {
        {"a.dll\tD41D8CD98F00B204E9800998ECF8427E\t45056", true, "a.dll",
         "D41D8CD98F00B204E9800998ECF8427E", 45056},
        {"  \x01 a.dll\tD\t12\t\x02  ", true, "a.dll", "D", 12},
        {"a.dll\tD", true, "a.dll", "D", -1},
        {"a.dll\tD\tlots", true, "a.dll", "D", -1},
        {"a.dll\tD\t12 bytes", true, "a.dll", "D", -1},
        {"big.pak\tD\t5368709120", true, "big.pak", "D", 5368709120LL},
        {"a.dll\tD\t-1\textra\tfields", true, "a.dll", "D", -1},
        {"a.dll\t\t7", true, "a.dll", "", 7},
        {"a.dll\tD\t\t", true, "a.dll", "D", -1},
        {"name only", false, "", "", 0},
        {"", false, "", "", 0},
        {"\t\t", false, "", "", 0},
        {std::string(100000, 'x') + "\tD\t1", true, "", "D", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 40));
        const auto parsed = ParsePackageLine(c.line);
        ASSERT_EQ(parsed.has_value(), c.parsed);
        if (!parsed) continue;
        if (c.line.size() < 1000) {
            EXPECT_EQ(parsed->entryName, c.name);
        }
        EXPECT_EQ(parsed->digest, c.digest);
        EXPECT_EQ(parsed->size, c.size);
    }
}

TEST(IsDigestText, AcceptsThirtyTwoHexDigitsOfEitherCase) {
    EXPECT_TRUE(IsDigestText("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_TRUE(IsDigestText("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_FALSE(IsDigestText("D41D8CD98F00B204E9800998ECF8427"));
    EXPECT_FALSE(IsDigestText("D41D8CD98F00B204E9800998ECF8427EE"));
    EXPECT_FALSE(IsDigestText("G41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_FALSE(IsDigestText("D41D8CD98F00B204E9800998ECF842]="));
    EXPECT_FALSE(IsDigestText(""));
}

TEST(IsSafeLocalName, RefusesEveryNameThatLeavesTheFolderOrNamesADevice) {
    struct Case {
        std::string name;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"a.dll", true},
        {"data\\sub\\a.pak", true},
        {"..a\\b", true},
        {".profile", true},
        {"console.txt", true},
        {"COM10", true},
        {"LPT0.txt", true},
        {"", false},
        {"..\\evil.dll", false},
        {"data\\..\\..\\evil.dll", false},
        {"data\\ .. \\evil.dll", false},
        {"\\Windows\\evil.dll", false},
        {"\\\\server\\share\\evil.dll", false},
        {"\\.\\PhysicalDrive0", false},
        {"C:evil.dll", false},
        {"data\\", false},
        {"data\\\\a.dll", false},
        {"CON", false},
        {"con.txt", false},
        {"data\\NUL", false},
        {"Aux .log", false},
        {"com1", false},
        {"LPT9.dat", false},
        {"CONOUT$", false},
        {"bad\x01name.dll", false},
        // DEL is a control character too.
        {"bad\x7Fname.dll", false},
        {"\x7F", false},
        // Windows forbids these in names.
        {"a<b.dat", false},
        {"a>b.dat", false},
        {"say \"hi\".txt", false},
        // Windows drops a trailing dot or space, so the file would not be the one listed.
        {"a.dat.", false},
        {"a.dat ", false},
        {"b..", false},
        {"data.\\a.dat", false},
        {"data \\a.dat", false},
        {" lead.dat", true},
        // The name cap, in characters.
        {std::string(kMaxLocalNameLength, 'n'), true},
        {std::string(kMaxLocalNameLength + 1, 'n'), false},
        {std::string(200, 'd') + "\\" + std::string(kMaxLocalNameLength - 201, 'f'), true},
        {std::string(200, 'd') + "\\" + std::string(kMaxLocalNameLength - 200, 'f'), false},
        {std::string(1'000'000, 'n'), false},
        // Found by the package line fuzz target: a slash separates components as a backslash does.
        {"data//L.\x91 . 85477<808", false},
        {"data/", false},
        {"data/CON", false},
        {"a/lpt1.log\\b", false},
        {"data/sub/a.pak", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeLocalName(c.name), c.safe) << c.name.substr(0, 80);
}

// The component's own records, logs, saved list and batch file, and its cache, in the working
// folder itself and in any case; the same names further down belong to the release.
TEST(IsSafeLocalName, RefusesTheComponentsOwnWorkingFiles) {
    struct Case {
        const char* name;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"flist.txt", false},
        {"FList.TXT", false},
        {"installlog.log", false},
        {"range.log", false},
        {"vekpatch.log", false},
        {"freshline.log", false},
        {"freshline.log.bk", false},
        {"Freshline.Err", false},
        {"errlog.log", false},
        {"errlog.log.bk", false},
        {"vekpatch_log.log", false},
        {"vlt.tmp", false},
        {"update.bat", false},
        {"DlCache\\a.dll", false},
        {"dlcache\\sub\\a.dll.temp", false},
        {"DLCACHE", false},
        {"data\\flist.txt", true},
        {"data\\DlCache\\a.dll", true},
        {"DlCache2\\a.dll", true},
        {"flist.txt.old", true},
        {"freshline.err.bk", true},
        {"vekpatch.dll", true},
        {"diff_LS.dat", true},
        {"RaVuviraZut.update", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeLocalName(c.name), c.safe) << c.name;
}

// Which bytes are superscript digits, and which are one two-byte character, depends on the ANSI
// code page: the names are refused as the system reads them.
TEST(IsSafeLocalName, ReadsNamesInTheAnsiCodePage) {
    const std::uint32_t codePage = platform::AnsiCodePage();
    if (codePage != 1252 && codePage != 936) GTEST_SKIP() << "no cases for code page " << codePage;
    struct Case {
        std::string name;
        bool safeWestern;  // in code page 1252
        bool safeChinese;  // in code page 936
    };
    // 259 characters of two bytes each: over the cap only when read byte by byte.
    std::string longChinese;
    for (std::size_t i = 0; i < kMaxLocalNameLength; ++i) longChinese += "\xD6\xD0";
    const std::vector<Case> cases = {
        // Superscript 1, 2 and 3 in code page 1252; in code page 936 these are lead bytes.
        {"COM\xB9", false, true},
        {"com\xB2.txt", false, true},
        {"LPT\xB3", false, true},
        {"LPT\xB3 .log", false, true},
        {"COM\xB9\xA1", true, true},
        {"COM\xBC", true, true},
        // 淺 (9C 5C) as a folder: one character in code page 936; "œ" and an empty component in 1252.
        {"oracle\\\x9C\x5C\\a.dat", false, true},
        {"\x9C\x5C", false, true},
        {longChinese, false, true},
        {longChinese + "\xD6\xD0", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeLocalName(c.name), codePage == 936 ? c.safeChinese : c.safeWestern) << c.name;
    }
}

}  // namespace
}  // namespace vu
