/*
 * Tests IniDocument, which holds INI text in memory, answers reads and listings, and applies
 * edits, checking it through the small helpers below. Each test builds a document from raw bytes
 * with a chosen AnsiCharset. It then checks values, key and section listings, and the exact text
 * the document writes. Often it also builds a second document from that text to show an edit reads
 * back as written. Edits return an IniUndo whose Changed says whether anything moved, and Undo
 * takes that record back by value.
 */
#include "support/ini_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "ini_awkward_files.h"

namespace vu {
namespace {

using namespace std::string_literals;

// One single-byte charset and one two-byte charset, so case folding and bracket finding can be
// checked both with and without lead bytes.
const AnsiCharset kWestern(1252);
const AnsiCharset kChinese(936);

// Looks up one value with "?" as the default, so a missing key is told apart from an empty value,
// and a 65536-byte limit that is large enough for the values these tests read.
std::string Read(const IniDocument& document, std::string_view section, std::string_view key) {
    return ProfileValue(document.FindValue(section, key), "?", 65536);
}

// Returns the key names of one section as the block holds them, each name followed by a NUL and
// cut to the count that Finish reports, so "a\0b\0" means two names.
std::string KeyNames(const IniDocument& document, std::string_view section) {
    KeyNameBlock block(65536);
    document.ListKeyNames(section, block);
    // Finish is called on an rvalue, so the block is used up here and must not be touched again.
    const ProfileBlock listing = std::move(block).Finish();
    return listing.bytes.substr(0, listing.count);
}

// Works like KeyNames but lists every section header in file order.
std::string SectionNames(const IniDocument& document) {
    SectionNameBlock block(65536);
    document.ListSectionNames(block);
    const ProfileBlock listing = std::move(block).Finish();
    return listing.bytes.substr(0, listing.count);
}

// The charset follows each file's code page, with 936 read as Chinese and every other value, 0
// included, read as Western.
TEST(IniDocument, ReadsAwkwardFilesAsThePrivateProfileFunctionsDo) {
    for (const test::AwkwardIniFile& file : test::AwkwardIniFiles()) {
        const IniDocument document(file.bytes, file.codePage == 936 ? kChinese : kWestern);
        for (const test::IniValueProbe& probe : file.values)
            EXPECT_EQ(Read(document, probe.section, probe.key), probe.expected)
                << file.name << ": [" << probe.section << "] " << probe.key;
        for (const test::IniListingProbe& probe : file.listings) {
            const std::string names = probe.section ? KeyNames(document, *probe.section) : SectionNames(document);
            EXPECT_EQ(names, probe.expected) << file.name << ": listing of " << probe.section.value_or("sections");
        }
        // Reading alone must leave the text byte for byte as it was given, so a document that is
        // only read never changes its file.
        EXPECT_EQ(document.Text(), file.bytes) << file.name << ": an unedited document writes back unchanged";
    }
}

// Names match without regard to case, but under 936 only single bytes are folded and the second
// byte of a two-byte character keeps its case.
TEST(IniDocument, FoldsCaseWithoutTouchingTheSecondByteOfChineseCharacters) {
    // 0xB0 0x41 and 0xB0 0x61 are two different characters in code page 936.
    const IniDocument document("[\xB0\x41]\nKey\xB0\x41=upper\n[x]\nk\xB0\x61=lower\n", kChinese);
    EXPECT_EQ(Read(document, "\xB0\x41", "KEY\xB0\x41"), "upper");
    // The lower-case second byte makes a different character, so no section matches and the
    // default comes back.
    EXPECT_EQ(Read(document, "\xB0\x61", "KEY\xB0\x41"), "?");
    EXPECT_EQ(Read(document, "X", "K\xB0\x61"), "lower");
    // The section "x" still matches [x], but the key's second byte differs in case, so under 936
    // this is another key.
    EXPECT_EQ(Read(document, "x", "k\xB0\x41"), "?");
    EXPECT_EQ(kChinese.FoldCase("AB\xB0\x41Z"), "ab\xB0\x41z");
    // The Western charset folds each byte alone, so the same second byte is lowered too.
    EXPECT_EQ(kWestern.FoldCase("AB\xB0\x41Z"), "ab\xB0\x61z");
}

TEST(IniDocument, ABracketThatIsTheSecondByteOfACharacterDoesNotCloseASection) {
    // In code page 936, 0x81 0x5D is one character whose second byte is ']'.
    const IniDocument chinese("[a\x81]\nk=1\n", kChinese);
    // Under 936 the header never closes, so no section is listed and k falls in the unnamed part
    // before any header, which an empty section name reads.
    EXPECT_EQ(SectionNames(chinese), "");
    EXPECT_EQ(Read(chinese, "", "k"), "1");
    // The Western charset takes each byte alone, so ']' closes the header and the section is
    // listed as its name followed by a NUL.
    const IniDocument western("[a\x81]\nk=1\n", kWestern);
    EXPECT_EQ(SectionNames(western), "a\x81\0"s);
    IniDocument written("", kChinese);
    // SetValue returns no undo record and changes nothing when the header it would write would not
    // read back as the same section.
    EXPECT_FALSE(written.SetValue("a\x81", "k", "v").has_value()) << "its header would not read back";
}

// One edit case: the text before, the edit as a callable that returns whether it succeeded, and
// the exact text expected after.
struct EditCase {
    const char* name;
    std::string before;
    std::function<bool(IniDocument&)> edit;
    std::string after;
};

TEST(IniDocument, EditsRewriteOnlyTheLinesTheyTouch) {
    // Builds an edit that writes one value and counts as a success when SetValue returns an undo
    // record.
    const auto set = [](const char* section, const char* key, const char* value) {
        return [=](IniDocument& document) { return document.SetValue(section, key, value).has_value(); };
    };
    // The file mixes CRLF and bare LF line ends, padded spaces around '=', comments, a blank line
    // before [T] and a last line with no line end, so each case can show which bytes an edit
    // leaves alone.
    const std::string file = "; keep me\r\n[S]\r\n  key  =  old  \r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1";
    // The cases trace these rules. A replaced line becomes name=value, keeping the name as spelled
    // in the file and its own line end. An added key goes after the last non-blank line of its
    // section, and a last line with no end gets a CRLF first. A new section goes at the end, and
    // keys for the empty section go before the first header. Removing a section takes its header
    // and every line up to the next header.
    const std::vector<EditCase> cases = {
        {"replace keeps the name as spelled", file, set("s", "KEY", "new"),
         "; keep me\r\n[S]\r\nkey=new\r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1"},
        {"replace keeps the line end", file, set("S", "other", "2"),
         "; keep me\r\n[S]\r\n  key  =  old  \r\nother=2\n; trailing comment\r\n\r\n[T]\r\nx=1"},
        {"add goes before the blank lines", file, set("S", "added", "v"),
         "; keep me\r\n[S]\r\n  key  =  old  \r\nother = 1\n; trailing comment\r\nadded=v\r\n\r\n[T]\r\nx=1"},
        {"add to the last line without a line end", file, set("T", "y", "2"),
         "; keep me\r\n[S]\r\n  key  =  old  \r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1\r\ny=2\r\n"},
        {"new section at the end", file, set("U", "u", "3"),
         "; keep me\r\n[S]\r\n  key  =  old  \r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1\r\n[U]\r\nu=3\r\n"},
        {"keys before any section", file, set("", "top", "0"),
         "; keep me\r\ntop=0\r\n[S]\r\n  key  =  old  \r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1"},
        {"remove key", file, [](IniDocument& d) { return d.RemoveKey("S", "key").Changed(); },
         "; keep me\r\n[S]\r\nother = 1\n; trailing comment\r\n\r\n[T]\r\nx=1"},
        {"remove section", file, [](IniDocument& d) { return d.RemoveSection("s").Changed(); },
         "; keep me\r\n[T]\r\nx=1"},
        {"write to a line without an equals sign", "[S]\nflag\n", set("S", "flag", "on"), "[S]\nflag=on\n"},
        {"new file", "", set("S", "k", "v"), "[S]\r\nk=v\r\n"},
    };
    // Each edit must succeed and give exactly the expected text, and a fresh document read from
    // that text must keep it byte for byte.
    for (const EditCase& c : cases) {
        IniDocument document(c.before, kWestern);
        ASSERT_TRUE(c.edit(document)) << c.name;
        EXPECT_EQ(document.Text(), c.after) << c.name;
        const IniDocument reread(document.Text(), kWestern);
        EXPECT_EQ(reread.Text(), c.after) << c.name;
    }
}

// Inputs the INI fuzz target found: an edit brings a line that starts with the bytes of a UTF-8
// byte order mark to the start of a file that has none, and the file read again took them for
// its mark, so the key came back under another name.
TEST(IniDocument, AKeyNamedWithAByteOrderMarkKeepsItsNameAfterAnyEdit) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string key = mark + "top\x01";
    const auto setKey = [&](IniDocument& d) { return d.SetValue("", key, "1").has_value(); };
    // With no mark of its own, each expected file starts with a CRLF so the key line is not first;
    // when the file keeps its own mark, the key line follows that mark directly.
    const std::vector<EditCase> cases = {
        {"added to an empty file", "", setKey, "\r\n" + key + "=1\r\n"},
        {"added to a file of blank lines", "\r\n\r\n", setKey, "\r\n" + key + "=1\r\n\r\n\r\n"},
        {"uncovered by removing the key before it", "a=0\r\n" + key + "=1\r\n",
         [](IniDocument& d) { return d.RemoveKey("", "a").Changed(); }, "\r\n" + key + "=1\r\n"},
        {"added after the file's own mark", mark + "a=0\r\n",
         [&](IniDocument& d) { return d.RemoveKey("", "a").Changed() && setKey(d); }, mark + key + "=1\r\n"},
    };
    // The reread must find the value under the full name and list that one name alone, so none of
    // its bytes were taken as a mark.
    for (const EditCase& c : cases) {
        IniDocument document(c.before, kWestern);
        ASSERT_TRUE(c.edit(document)) << c.name;
        EXPECT_EQ(document.Text(), c.after) << c.name;
        const IniDocument reread(document.Text(), kWestern);
        EXPECT_EQ(Read(reread, "", key), "1") << c.name;
        EXPECT_EQ(KeyNames(reread, ""), key + '\0') << c.name;
    }
}

// Each edit runs on a fresh copy and must change the text; after Undo, the text, lookups and
// listings must match the original again and a further edit must still work.
TEST(IniDocument, UndoRestoresTheTextAndTheIndex) {
    // [S] holds a duplicate k, [s] differs from [S] only in case, and a blank line comes before
    // [T]; the first k in the first S, with value 1, is the one that answers.
    const std::string file = "[S]\r\nk=1\r\nk=2\r\n\r\n[T]\r\nx=1\r\n[s]\r\nm=3\r\n";
    // The optional from SetValue is dereferenced because each of these writes is valid, while
    // RemoveKey and RemoveSection return the record directly.
    const std::vector<std::pair<const char*, std::function<IniUndo(IniDocument&)>>> edits = {
        {"replace", [](IniDocument& d) { return *d.SetValue("S", "k", "9"); }},
        {"add key", [](IniDocument& d) { return *d.SetValue("T", "y", "9"); }},
        {"add section", [](IniDocument& d) { return *d.SetValue("U", "u", "9"); }},
        {"remove key", [](IniDocument& d) { return d.RemoveKey("S", "k"); }},
        {"remove section", [](IniDocument& d) { return d.RemoveSection("S"); }},
    };
    for (const auto& [name, edit] : edits) {
        IniDocument document(file, kWestern);
        IniUndo undo = edit(document);
        ASSERT_TRUE(undo.Changed()) << name;
        ASSERT_NE(document.Text(), file) << name;
        document.Undo(std::move(undo));
        EXPECT_EQ(document.Text(), file) << name;
        EXPECT_EQ(Read(document, "s", "K"), "1") << name;
        EXPECT_EQ(Read(document, "T", "y"), "?") << name;
        EXPECT_EQ(Read(document, "U", "u"), "?") << name;
        // Both S and s are listed, because a listing names every header even when case folding
        // makes two of them match.
        EXPECT_EQ(SectionNames(document), "S\0T\0s\0"s) << name;
        // The index still works for the next edit.
        ASSERT_TRUE(document.SetValue("T", "y", "8").has_value()) << name;
        EXPECT_EQ(Read(document, "t", "Y"), "8") << name;
    }
}

// RemoveKey drops only the first matching line, so the next duplicate then answers; RemoveSection
// drops only the first header that matches after folding, and [s] then answers reads of S.
TEST(IniDocument, RemovalsUncoverTheNextDuplicateAndErasureTakesTheFirstSectionOnly) {
    IniDocument document("[S]\nk=1\nk=2\n[s]\nk=3\n", kWestern);
    EXPECT_TRUE(document.RemoveKey("S", "K").Changed());
    EXPECT_EQ(Read(document, "S", "k"), "2");
    EXPECT_TRUE(document.RemoveKey("S", "K").Changed());
    EXPECT_EQ(Read(document, "S", "k"), "?");
    // With no match left, RemoveKey changes nothing and says so.
    EXPECT_FALSE(document.RemoveKey("S", "K").Changed());
    EXPECT_TRUE(document.RemoveSection("S").Changed());
    EXPECT_EQ(Read(document, "S", "k"), "3");
    // The text has nothing before its first header, so removing the unnamed section finds nothing.
    EXPECT_FALSE(document.RemoveSection("").Changed());
    EXPECT_EQ(document.Text(), "[s]\nk=3\n");
}

TEST(IniDocument, RefusesTextThatWouldNotReadBackAsWritten) {
    struct Refused {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each refused write would put a line break into a name or value, an '=' into a key, or make a
    // key line that reads back as a [x=] header; the text must stay untouched.
    const std::vector<Refused> cases = {
        {"S", "k", "two\r\nlines"}, {"S", "k", "line\nfeed"}, {"S\nT", "k", "v"}, {"S", "a=b", "v"},
        {"S", "[x", "]"},         {"S", "k\rx", "v"},
    };
    for (const Refused& c : cases) {
        IniDocument document("[S]\nk=1\n", kWestern);
        EXPECT_FALSE(document.SetValue(c.section, c.key, c.value).has_value()) << c.key << "=" << c.value;
        EXPECT_EQ(document.Text(), "[S]\nk=1\n");
    }
    // "[y=5" has no closing bracket, so it is a key named "[y"; the value "a]" would turn the line
    // into a header and is refused, while "6" replaces the value in place.
    IniDocument document("[S]\n[y=5\n", kWestern);
    EXPECT_FALSE(document.SetValue("S", "[y", "a]").has_value());
    EXPECT_TRUE(document.SetValue("S", "[y", "6").has_value());
    EXPECT_EQ(document.Text(), "[S]\n[y=6\n");
}

TEST(IniDocument, ValuesEndAtANulByteAsTheirCStringsDo) {
    IniDocument document("", kWestern);
    // Each string is cut at its first NUL, as a C string would be, so only section S, key k and
    // value ab are written.
    ASSERT_TRUE(document.SetValue("S\0x"s, "k\0y"s, "ab\0cd"s).has_value());
    EXPECT_EQ(document.Text(), "[S]\r\nk=ab\r\n");
}

// Checks that lookups, a full listing and removals work across 100,000 keys in one section, and
// that removals are counted until the text is read afresh.
TEST(IniDocument, IndexesAHundredThousandKeys) {
    std::string text = "; record\r\n[files]\r\n";
    for (int i = 0; i < 100000; ++i) text += "file" + std::to_string(i) + "=" + std::to_string(i * 7) + "\r\n";
    text += "[end]\r\nlast=1\r\n";
    IniDocument document(text, kWestern);
    EXPECT_EQ(Read(document, "files", "FILE0"), "0");
    // 99999 × 7 = 699993.
    EXPECT_EQ(Read(document, "files", "file99999"), "699993");
    EXPECT_EQ(Read(document, "end", "last"), "1");
    // Names are at most 9 bytes plus a NUL, so all 100,000 need at most 1,000,000 bytes, well
    // inside this 5,242,880-byte block.
    KeyNameBlock block(5242880);
    document.ListKeyNames("files", block);
    const std::vector<std::string> names = NamesInBlock(std::move(block).Finish());
    ASSERT_EQ(names.size(), 100000u);
    EXPECT_EQ(names[12345], "file12345");
    for (int i = 0; i < 100000; i += 2) document.RemoveKey("files", "file" + std::to_string(i));
    // Removing the 50,000 even-numbered keys counts 50,000 removed lines, and a document built
    // from the edited text starts again at zero.
    EXPECT_EQ(document.RemovedLineCount(), 50000u);
    EXPECT_EQ(Read(document, "files", "file4"), "?");
    // 5 × 7 = 35.
    EXPECT_EQ(Read(document, "files", "file5"), "35");
    const IniDocument rebuilt(document.Text(), kWestern);
    EXPECT_EQ(rebuilt.RemovedLineCount(), 0u);
    EXPECT_EQ(Read(rebuilt, "files", "file99999"), "699993");
}

// Feeds the document random bytes, a 10 MiB line, NULs, and stray brackets and line ends under
// both charsets; each input must read back unchanged, list without failing, accept a new key, and
// give that key back after a fresh read.
TEST(IniDocument, BadInputNeverBreaksIt) {
    // A fixed seed gives the same junk on every run.
    std::mt19937 random(20261211);
    std::string junk(200000, '\0');
    for (char& byte : junk) byte = static_cast<char>(random());
    std::string longLine = "[S]\nk=" + std::string(10 * 1024 * 1024, 'v') + "\nafter=1\n";
    const std::vector<std::string> inputs = {junk, longLine, std::string(5000, '\0'), "[", "]", "=", "[[]]", "\r\r\n\n"};
    for (const AnsiCharset& charset : {kWestern, kChinese}) {
        for (const std::string& input : inputs) {
            IniDocument document(input, charset);
            EXPECT_EQ(document.Text(), input);
            SectionNames(document);
            KeyNames(document, "S");
            ASSERT_TRUE(document.SetValue("S", "new", "1").has_value());
            const IniDocument reread(document.Text(), charset);
            EXPECT_EQ(Read(reread, "S", "new"), "1");
        }
    }
    const IniDocument document(longLine, kWestern);
    EXPECT_EQ(Read(document, "S", "after"), "1");
    // An 8192-byte buffer returns 8191 bytes, leaving the last byte for the terminating NUL.
    EXPECT_EQ(ProfileValue(document.FindValue("S", "k"), "", 8192), std::string(8191, 'v'));
}

}  // namespace
}  // namespace vu
