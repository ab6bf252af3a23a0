/*
 * Checks process control. A helper child program is started with a quoted command line in a
 * temporary working folder. The test reads its exit code and the report file the child writes
 * there. Further tests check the program's own command line, ending the process with a given code
 * through death tests, and the host executable's path.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "helpers/temp_folder.h"
#include "platform/path_mapping.h"
#include "text/shell_quote.h"

namespace vu::platform {
namespace {

std::string ChildPath() {
#ifdef _WIN32
    // The helper child is expected in the test program's own folder.
    return test::ProgramFolder() + "vu_test_child.exe";
#else
    return test::ProgramFolder() + "vu_test_child";
#endif
}

TEST(Process, StartsInTheWorkingFolderAndReturnsTheExitCode) {
    const test::TempFolder folder;
    // The quotes make the program path and "two words" one argument each.
    auto process = Process::Start("\"" + ChildPath() + "\" 7 \"two words\"", folder.Path(), false);
    ASSERT_TRUE(process.has_value());
    EXPECT_EQ(process->WaitForExit(), 7u);
    const std::string report = test::ReadFileBytes(folder / "child-report.txt");
    // The report holds the arguments one per line. This shows that 7 and "two words" arrived as
    // exactly two arguments.
    EXPECT_NE(report.find("\n7\ntwo words\n"), std::string::npos) << report;
}

TEST(Process, OwnCommandLineStartsWithTheProgram) {
    const std::string line = OwnCommandLine();
#ifdef _WIN32
    EXPECT_NE(line.find("platform_tests"), std::string::npos) << line;
#else
    // The executable's full path as one sh word, then the arguments, each one word.
    const std::string program = QuoteForShell(NativePath(HostExecutablePath()));
    EXPECT_EQ(line.substr(0, program.size()), program) << line;
    EXPECT_TRUE(line.size() == program.size() || line[program.size()] == ' ') << line;
#endif
}

TEST(Process, EndOwnProcessEndsAtOnceWithTheExitCode) {
    // EXPECT_EXIT runs the call in a child process, so ending that process does not end the test
    // run.
    EXPECT_EXIT(EndOwnProcess(0), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(EndOwnProcess(9), ::testing::ExitedWithCode(9), "");
}

TEST(Process, HostExecutablePathNamesTheTestProgram) {
    EXPECT_NE(HostExecutablePath().find("platform_tests"), std::string::npos);
}

}  // namespace
}  // namespace vu::platform
