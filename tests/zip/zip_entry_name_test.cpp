/*
 * Tests ContainedEntryPath, which splits an archive entry name into path components below the
 * extraction folder or returns nullopt to refuse the name. Accepted names lose "." components,
 * empty components and a trailing separator. Refused names include those that climb out, are
 * absolute, give a drive or stream, name a device with any extension, end in a dot or space, or
 * hold control or reserved characters. The last test runs only under code page 936.
 */
#include "support/zip_entry_name.h"

#include <gtest/gtest.h>

#include "platform/code_page.h"

namespace vu {
namespace {

using Components = std::vector<std::string>;

TEST(ZipEntryName, KeepsNamesBelowTheFolder) {
    const struct {
        std::string name;
        Components expected;
    } cases[] = {
        {"a.txt", {"a.txt"}},
        {"bin\\setup.exe", {"bin", "setup.exe"}},
        {"bin\\", {"bin"}},
        {".\\a\\.\\b.txt", {"a", "b.txt"}},
        {"a\\\\b.txt", {"a", "b.txt"}},
        {"..a\\b..c\\.hidden", {"..a", "b..c", ".hidden"}},
        {"console.txt\\com10\\lpt", {"console.txt", "com10", "lpt"}},
    };
    // Dots inside a component, and names that merely begin like a device ("com10", "console.txt"),
    // are ordinary names.
    for (const auto& c : cases) EXPECT_EQ(ContainedEntryPath(c.name), c.expected) << c.name;
}

TEST(ZipEntryName, RefusesNamesThatLeaveTheFolderOrNameADevice) {
    // "a\\.." stays inside yet resolves to the folder itself, so it is refused like ".". "PRN
    // .txt" shows a space before the extension still names a device.
    for (const std::string& name : std::vector<std::string>{"", ".", ".\\", "..", "..\\x", "a\\..\\..\\x", "a\\..", "\\x", "\\\\server\\share\\x",
          "\\\\?\\C:\\x", "\\\\.\\PhysicalDrive0", "C:\\x", "C:x", "x:stream", "...\\x", ". .\\x", "x.",
          "x ", "CON", "con.txt", "a\\NUL", "aux.tar.gz", "COM1", "lpt9.log", "CONIN$", "PRN .txt",
          std::string("a\0b", 3), "a\tb", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"}) {
        EXPECT_EQ(ContainedEntryPath(name), std::nullopt) << name;
    }
}

// In code page 936 the second byte of a character may be '\' or '|': part of the character,
// not a separator or a reserved character.
TEST(ZipEntryName, ReadsTwoByteCharactersWhole) {
    if (platform::AnsiCodePage() != 936) GTEST_SKIP() << "needs code page 936";
    // In "\x81\\\\" the first '\' belongs to the character and only the second separates, and the
    // '|' after "\x81" is part of a character, not reserved.
    EXPECT_EQ(ContainedEntryPath("\x81\\\\\x81|.txt"), (Components{"\x81\\", "\x81|.txt"}));
    EXPECT_EQ(ContainedEntryPath("\xD6\xD0\xCE\xC4\\a.txt"), (Components{"\xD6\xD0\xCE\xC4", "a.txt"}));
}

}  // namespace
}  // namespace vu
