/*
 * Tests the two texts that replace the host and module files: a cmd batch script with CRLF line
 * ends, and a POSIX shell script. Each text checks first that every scheduled pending file still
 * exists, then replaces each target in a retry loop, runs the restart command and deletes the
 * script itself. The fixed constants below are the expected pieces for known paths, so a case's
 * expected text is their concatenation. Both builders return no value and report the offending
 * text through their out parameter when a path or the command can't be written literally.
 */
#include "host/update_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vu {
namespace {

const PendingReplacement kHost{"C:\\Client\\client.exe", "C:\\Client\\client.update"};
const PendingReplacement kModule{"C:\\Client\\RaVuviraZut.dll", "C:\\Client\\RaVuviraZut.update"};
constexpr char kRestart[] = "\"C:\\Client\\client.exe\" -skip";
constexpr char kScript[] = "C:\\Client\\update.bat";

// The guards end the script quietly if a pending file has disappeared since the check ran.
constexpr char kModuleGuard[] = "if not exist \"C:\\Client\\RaVuviraZut.update\" exit\r\n";
constexpr char kHostGuard[] = "if not exist \"C:\\Client\\client.update\" exit\r\n";
// The delete is retried until the target is gone, since the target can still be locked by the
// exiting process. Only after that is the pending file copied over it and deleted.
constexpr char kHostBlock[] =
    ":DelApp \r\n"
    "del /F \"C:\\Client\\client.exe\" \r\n"
    "if exist \"C:\\Client\\client.exe\" goto DelApp \r\n"
    "copy /Y \"C:\\Client\\client.update\" \"C:\\Client\\client.exe\" \r\n"
    "del /F \"C:\\Client\\client.update\" \r\n";
constexpr char kModuleBlock[] =
    ":DelDll \r\n"
    "del /F \"C:\\Client\\RaVuviraZut.dll\" \r\n"
    "if exist \"C:\\Client\\RaVuviraZut.dll\" goto DelDll \r\n"
    "copy /Y \"C:\\Client\\RaVuviraZut.update\" \"C:\\Client\\RaVuviraZut.dll\" \r\n"
    "del /F \"C:\\Client\\RaVuviraZut.update\" \r\n";
constexpr char kTail[] =
    "\"C:\\Client\\client.exe\" -skip\r\n"
    "del \"C:\\Client\\update.bat\" \r\n";

struct BatchCase {
    const char* name;
    bool host;
    bool module;
    std::string expected;
};

TEST(BatchScriptText, HoldsTheScheduledGuardsAndBlocksInTheirOrder) {
    // With both scheduled, the module guard comes before the host guard, but the host block still
    // runs before the module block.
    const std::vector<BatchCase> cases = {
        {"module only", false, true, std::string(kModuleGuard) + kModuleBlock + kTail},
        {"host only", true, false, std::string(kHostGuard) + kHostBlock + kTail},
        {"both", true, true, std::string(kModuleGuard) + kHostGuard + kHostBlock + kModuleBlock + kTail},
    };
    for (const auto& c : cases) {
        UpdateScriptPlan plan;
        if (c.host) plan.host = kHost;
        if (c.module) plan.module = kModule;
        plan.restartCommand = kRestart;
        plan.scriptPath = kScript;
        std::string unsafe;
        const auto text = BatchScriptText(plan, unsafe);
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(*text, c.expected) << c.name;
    }
}

TEST(BatchScriptText, BothScheduledMakesFourteenLines) {
    UpdateScriptPlan plan{kHost, kModule, kRestart, kScript};
    std::string unsafe;
    const std::string text = BatchScriptText(plan, unsafe).value();
    std::size_t lines = 0;
    // The count for both works out as 2 guards + 5 host lines + 5 module lines + 2 tail lines = 14
    // CRLF ends.
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 14u);
}

// Characters cmd would expand or treat as operators stay literal: "%" doubled everywhere, the
// operators escaped in the restart command only where they stand outside double quotes.
TEST(BatchScriptText, KeepsSpecialCharactersLiteral) {
    const PendingReplacement module{"C:\\a%PATH%&^!\\m.dll", "C:\\a%PATH%&^!\\m.update"};
    UpdateScriptPlan plan{std::nullopt, module,
                          "\"C:\\a%PATH%&^!\\h.exe\" -x 50% a&b ^c |d <e >f \"q&r\"",
                          "C:\\a%PATH%&^!\\update.bat"};
    std::string unsafe;
    const auto text = BatchScriptText(plan, unsafe);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "if not exist \"C:\\a%%PATH%%&^!\\m.update\" exit\r\n"
              ":DelDll \r\n"
              "del /F \"C:\\a%%PATH%%&^!\\m.dll\" \r\n"
              "if exist \"C:\\a%%PATH%%&^!\\m.dll\" goto DelDll \r\n"
              "copy /Y \"C:\\a%%PATH%%&^!\\m.update\" \"C:\\a%%PATH%%&^!\\m.dll\" \r\n"
              "del /F \"C:\\a%%PATH%%&^!\\m.update\" \r\n"
              "\"C:\\a%%PATH%%&^!\\h.exe\" -x 50%% a^&b ^^c ^|d ^<e ^>f \"q&r\"\r\n"
              "del \"C:\\a%%PATH%%&^!\\update.bat\" \r\n");
}

TEST(BatchScriptText, RefusesTextsThatCannotBeWrittenSafely) {
    struct Case {
        const char* name;
        UpdateScriptPlan plan;
        std::string unsafe;
    };
    const std::string quoted = "C:\\a\"&calc&\"\\m.update";
    const std::string broken = "C:\\a\r\ncalc\\m.update";
    // In each case the out parameter must hold the whole offending text. A double quote would end
    // a quoted word, and a line break or NUL would split the script line.
    const std::vector<Case> cases = {
        {"quote in a pending path", {std::nullopt, PendingReplacement{kModule.target, quoted}, kRestart, kScript}, quoted},
        {"line break in a target", {PendingReplacement{broken, kHost.pending}, std::nullopt, kRestart, kScript}, broken},
        {"quote in the script path", {kHost, std::nullopt, kRestart, "C:\\\"x\\update.bat"}, "C:\\\"x\\update.bat"},
        {"line break in the command", {kHost, std::nullopt, "client.exe\ncalc", kScript}, "client.exe\ncalc"},
        {"NUL in the command", {kHost, std::nullopt, std::string("client.exe\0x", 12), kScript}, std::string("client.exe\0x", 12)},
    };
    for (const auto& c : cases) {
        std::string unsafe;
        EXPECT_FALSE(BatchScriptText(c.plan, unsafe).has_value()) << c.name;
        EXPECT_EQ(unsafe, c.unsafe) << c.name;
    }
    // A tab in the command separates arguments and is kept.
    std::string unsafe;
    EXPECT_TRUE(BatchScriptText({kHost, std::nullopt, "client.exe\t-x", kScript}, unsafe).has_value());
}

// Every word is single-quoted, and an embedded ' becomes '\'' as in the host paths, so $(x) stays
// literal. Only the host gets chmod +x after the copy, and a failed rm is retried every second.
TEST(ShellScriptText, QuotesEveryPathAsOneWord) {
    UpdateScriptPlan plan{PendingReplacement{"/c/it's host", "/c/it's host.update"},
                          PendingReplacement{"/c/$(x) lib.so", "/c/$(x) lib.update"},
                          "'/c/it'\\''s host' '-skip'", "/c/update.sh"};
    std::string unsafe;
    const auto text = ShellScriptText(plan, unsafe);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text,
              "[ -e '/c/$(x) lib.update' ] || exit 0\n"
              "[ -e '/c/it'\\''s host.update' ] || exit 0\n"
              "until rm -f '/c/it'\\''s host' && [ ! -e '/c/it'\\''s host' ]; do sleep 1; done\n"
              "cp '/c/it'\\''s host.update' '/c/it'\\''s host'\n"
              "chmod +x '/c/it'\\''s host'\n"
              "rm -f '/c/it'\\''s host.update'\n"
              "until rm -f '/c/$(x) lib.so' && [ ! -e '/c/$(x) lib.so' ]; do sleep 1; done\n"
              "cp '/c/$(x) lib.update' '/c/$(x) lib.so'\n"
              "rm -f '/c/$(x) lib.update'\n"
              "'/c/it'\\''s host' '-skip'\n"
              "rm -f '/c/update.sh'\n");
}

TEST(ShellScriptText, RefusesANulByte) {
    // The length 6 keeps the NUL inside the string: "/c/a", the NUL, then "b".
    const std::string withNul("/c/a\0b", 6);
    UpdateScriptPlan plan{PendingReplacement{withNul, "/c/a.update"}, std::nullopt, "'/c/a'", "/c/update.sh"};
    std::string unsafe;
    EXPECT_FALSE(ShellScriptText(plan, unsafe).has_value());
    EXPECT_EQ(unsafe, withNul);
}

}  // namespace
}  // namespace vu
