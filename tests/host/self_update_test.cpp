/*
 * Tests the startup check that looks for pending replacement files beside the host executable and
 * the module, writes an update script, and then ends the process. The fixture writes old host and
 * module files into a temporary folder and hands the check a SelfUpdateServices whose callbacks
 * only record what they were asked to do. Each test compares the written script with the text that
 * BatchScriptText or ShellScriptText builds from the same plan, so these tests check which
 * replacements are scheduled and in what order the services are called, not the script wording.
 * The last test runs the script with the real interpreter and checks the swapped files and the
 * restarted child's arguments.
 */
#include "host/self_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "helpers/temp_folder.h"
#include "host/dll_main_form.h"
#include "host/update_script.h"
#include "platform/file_system.h"
#include "platform/path_mapping.h"
#include "support/diagnostic_log.h"
#include "text/shell_quote.h"

namespace vu {
namespace {

#ifdef _WIN32
constexpr bool kBatch = true;
constexpr char kScriptName[] = "update.bat";
#else
constexpr bool kBatch = false;
constexpr char kScriptName[] = "update.sh";
#endif

// The services with every act recorded instead of done.
struct RecordedActs {
    // The default command line is already quoted the way each interpreter expects: double quotes
    // for cmd and single-quoted words for sh.
    std::string commandLine = kBatch ? "\"C:\\Client\\client.exe\" -skip" : "'/c/client' '-skip'";
    bool startSucceeds = true;
    int priorityRaised = 0;
    std::vector<std::pair<std::string, std::string>> started;
    std::vector<std::uint32_t> endCodes;

    // The lambdas capture this, so the RecordedActs object must outlive the returned services.
    // Resetting it by assignment keeps the same address, so services built after the reset still
    // record into it.
    SelfUpdateServices Services() {
        SelfUpdateServices services;
        services.ownCommandLine = [this] { return commandLine; };
        // The comma operator counts the call and then reports success.
        services.raisePriority = [this] { return ++priorityRaised, true; };
        services.startScript = [this](const std::string& script, const std::string& folder) {
            started.emplace_back(script, folder);
            return startSucceeds;
        };
        // Only records the exit code, so the test process keeps running after the check has
        // "ended" it.
        services.endProcess = [this](std::uint32_t code) { endCodes.push_back(code); };
        return services;
    }
};

class SelfUpdateTest : public ::testing::Test {
protected:
    // Only the current files exist after setup. Each test decides which .update files to create.
    void SetUp() override {
        paths.modulePath = folder / "RaVuviraZut.dll";
        paths.moduleUpdatePath = folder / "RaVuviraZut.update";
        paths.hostPath = folder / "client.exe";
        paths.hostUpdatePath = folder / "client.update";
        paths.workDir = folder.Path();
        test::WriteFileBytes(paths.modulePath, "old module");
        test::WriteFileBytes(paths.hostPath, "old host");
    }

    std::string ScriptPath() const { return folder / kScriptName; }

    // The script the check should write when it schedules these replacements.
    std::string ExpectedScript(bool host, bool module) const {
        UpdateScriptPlan plan;
        if (host) plan.host = PendingReplacement{paths.hostPath, paths.hostUpdatePath};
        if (module) plan.module = PendingReplacement{paths.modulePath, paths.moduleUpdatePath};
        plan.restartCommand = acts.commandLine;
        plan.scriptPath = ScriptPath();
        std::string unsafe;
        // value() throws if the plan is refused, so a refused expectation fails the test instead
        // of comparing against an empty text.
        if (kBatch) return BatchScriptText(plan, unsafe).value();
        // The test expects the check to write the shell script with native forms of the paths, so
        // the plan is converted the same way before it builds the text.
        for (auto* r : {&plan.host, &plan.module}) {
            if (!*r) continue;
            (*r)->target = platform::NativePath((*r)->target);
            (*r)->pending = platform::NativePath((*r)->pending);
        }
        plan.scriptPath = platform::NativePath(plan.scriptPath);
        return ShellScriptText(plan, unsafe).value();
    }

    test::TempFolder folder;
    WorkPathValues paths;
    RecordedActs acts;
};

// None means no .update file, Equal means one with the same bytes as its target, and Different
// means one with "new " put in front of those bytes.
enum class Pending { None, Equal, Different };

TEST_F(SelfUpdateTest, SchedulesOnlyPendingFilesThatDiffer) {
    struct Case {
        const char* name;
        Pending host;
        Pending module;
    };
    const std::vector<Case> cases = {
        {"nothing pending", Pending::None, Pending::None},
        {"both equal", Pending::Equal, Pending::Equal},
        {"module differs", Pending::None, Pending::Different},
        {"host differs, module equal", Pending::Different, Pending::Equal},
        {"both differ", Pending::Different, Pending::Different},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with fresh records and no leftover script, so counts and file checks
        // reflect only this case's call.
        acts = RecordedActs{};
        platform::RemoveFile(ScriptPath());
        for (const auto& [pending, path, old] :
             {std::tuple{c.host, paths.hostUpdatePath, "old host"},
              std::tuple{c.module, paths.moduleUpdatePath, "old module"}}) {
            // The old pending file is always removed first, so None really leaves no file behind
            // from an earlier case.
            platform::RemoveFile(path);
            if (pending == Pending::Equal) test::WriteFileBytes(path, old);
            if (pending == Pending::Different) test::WriteFileBytes(path, std::string("new ") + old);
        }
        // Only a pending file whose bytes differ from its target counts as scheduled. For example,
        // "both equal" schedules nothing and expects NothingPending.
        const bool host = c.host == Pending::Different;
        const bool module = c.module == Pending::Different;

        const SelfUpdateOutcome outcome = CheckPendingSelfUpdate(paths, acts.Services());

        if (!host && !module) {
            EXPECT_EQ(outcome, SelfUpdateOutcome::NothingPending);
            EXPECT_FALSE(platform::FileExists(ScriptPath()));
            EXPECT_TRUE(acts.started.empty());
            EXPECT_TRUE(acts.endCodes.empty());
            EXPECT_EQ(acts.priorityRaised, 0);
            // Equal pending files stay where they are.
            EXPECT_EQ(platform::FileExists(paths.hostUpdatePath), c.host == Pending::Equal);
            EXPECT_EQ(platform::FileExists(paths.moduleUpdatePath), c.module == Pending::Equal);
            continue;
        }
        // Scheduling anything means the priority is raised once, exactly one script is started
        // from the working folder, and the process is ended with code 0, in that order of effects.
        EXPECT_EQ(outcome, SelfUpdateOutcome::Ended);
        EXPECT_EQ(test::ReadFileBytes(ScriptPath()), ExpectedScript(host, module));
        EXPECT_EQ(acts.priorityRaised, 1);
        ASSERT_EQ(acts.started.size(), 1u);
        EXPECT_EQ(acts.started[0].first, ScriptPath());
        EXPECT_EQ(acts.started[0].second, folder.Path());
        EXPECT_EQ(acts.endCodes, std::vector<std::uint32_t>{0});
    }
}

TEST_F(SelfUpdateTest, ReplacesAReadOnlyOldScript) {
    test::WriteFileBytes(paths.moduleUpdatePath, "new module");
    test::WriteFileBytes(ScriptPath(), "left from an earlier run, much longer than the new one? no");
    // The check must still be able to overwrite a leftover script that is read-only.
    ASSERT_TRUE(platform::WriteAttributes(ScriptPath(), platform::kAttributeReadOnly));

    EXPECT_EQ(CheckPendingSelfUpdate(paths, acts.Services()), SelfUpdateOutcome::Ended);
    EXPECT_EQ(test::ReadFileBytes(ScriptPath()), ExpectedScript(false, true));
    EXPECT_EQ(acts.endCodes, std::vector<std::uint32_t>{0});
}

// Ending does not depend on startScript reporting success. The pending file is left for a later
// run.
TEST_F(SelfUpdateTest, EndsTheProcessEvenWhenTheScriptCannotStart) {
    test::WriteFileBytes(paths.hostUpdatePath, "new host");
    acts.startSucceeds = false;
    EXPECT_EQ(CheckPendingSelfUpdate(paths, acts.Services()), SelfUpdateOutcome::Ended);
    EXPECT_EQ(acts.started.size(), 1u);
    EXPECT_EQ(acts.endCodes, std::vector<std::uint32_t>{0});
}

TEST_F(SelfUpdateTest, RefusesAnUnsafeTextWithALogLineAndNoScript) {
    test::WriteFileBytes(paths.hostUpdatePath, "new host");
    // A line break (batch) or a NUL byte (sh) cannot be written into the script as one word.
    acts.commandLine = kBatch ? std::string("client.exe\r\ncalc") : std::string("'/c/a'\0'b'", 10);
    // The refusal is recorded in the diagnostic log beside the host executable. The old log is
    // removed first so that the line read back comes from this call.
    const std::string logPath = HostExecutableFolder() + kDiagnosticLogName;
    platform::RemoveFile(logPath);

    EXPECT_EQ(CheckPendingSelfUpdate(paths, acts.Services()), SelfUpdateOutcome::Refused);
    EXPECT_FALSE(platform::FileExists(ScriptPath()));
    EXPECT_TRUE(acts.started.empty());
    EXPECT_TRUE(acts.endCodes.empty());
    EXPECT_TRUE(platform::FileExists(paths.hostUpdatePath));
    const std::string log = test::ReadFileBytes(logPath);
    // rfind with position 0 tests whether the log starts with the expected prefix.
    EXPECT_EQ(log.rfind(std::string("[DLL]") + kScriptName + " not written, unsafe text: ", 0), 0u) << log;
    platform::RemoveFile(logPath);
}

// A .update file without the file it would replace is an error, raised before any script is
// written or the process is ended.
TEST_F(SelfUpdateTest, APendingFileWhoseTargetIsMissingRaises) {
    test::WriteFileBytes(paths.hostUpdatePath, "new host");
    platform::RemoveFile(paths.hostPath);
    EXPECT_ANY_THROW(CheckPendingSelfUpdate(paths, acts.Services()));
    EXPECT_FALSE(platform::FileExists(ScriptPath()));
    EXPECT_TRUE(acts.endCodes.empty());
}

// The window runs the check first of all, with the process-wide paths.
TEST_F(SelfUpdateTest, TheDispatcherWindowRunsTheCheckWhenItIsCreated) {
    // The window takes its paths from the process-wide state, not from the fixture, so that state
    // is set from the same files and cleared after the window is gone.
    InitializeWorkPaths(paths.modulePath, paths.hostPath);
    test::WriteFileBytes(paths.moduleUpdatePath, "new module");
    {
        // Building the window is enough to run the check, because the end code and the script are
        // already there before the window is destroyed.
        const TDllMainForm window({}, acts.Services());
        EXPECT_EQ(acts.endCodes, std::vector<std::uint32_t>{0});
        EXPECT_EQ(test::ReadFileBytes(ScriptPath()), ExpectedScript(false, true));
    }
    FinalizeWorkPaths();
}

std::string ChildPath() {
    // The child is a helper program built beside the test program. It writes its arguments to
    // child-report.txt in the working folder.
    return test::ProgramFolder() + (kBatch ? "vu_test_child.exe" : "vu_test_child");
}

// The script for real, by the system's interpreter, in a folder whose name holds characters the
// interpreter would otherwise expand or treat as operators.
TEST(SelfUpdateRun, TheScriptSwapsTheFilesAndRestartsTheHost) {
    const test::TempFolder temp;
    // The folder name mixes cmd variables and operators, shell quotes and a command substitution,
    // so any quoting gap would change the paths or create a file named pwned.
    const std::string folder = temp / "w %PATH% & ^b! 'c' $(touch pwned)\\";
    ASSERT_TRUE(platform::MakeFolder(folder));
    WorkPathValues paths;
    paths.modulePath = folder + "RaVuviraZut.dll";
    paths.moduleUpdatePath = folder + "RaVuviraZut.update";
    paths.hostPath = folder + "client.exe";
    paths.hostUpdatePath = folder + "client.update";
    paths.workDir = folder;
    test::WriteFileBytes(paths.modulePath, "old module");
    test::WriteFileBytes(paths.moduleUpdatePath, "new module");
    test::WriteFileBytes(paths.hostPath, "old host");
    test::WriteFileBytes(paths.hostUpdatePath, "new host");

    SelfUpdateServices services;
    services.ownCommandLine = [] {
        // The arguments 0, "two words" and 100% check that quoting keeps one word together and
        // that % reaches the child unexpanded.
        return kBatch ? "\"" + ChildPath() + "\" 0 \"two words\" 100%"
                      : QuoteForShell(platform::NativePath(ChildPath())) + " 0 'two words' 100%";
    };
    services.raisePriority = [] { return true; };
    std::vector<std::uint32_t> endCodes;
    services.endProcess = [&endCodes](std::uint32_t code) { endCodes.push_back(code); };
    ASSERT_EQ(CheckPendingSelfUpdate(paths, services), SelfUpdateOutcome::Ended);
    EXPECT_EQ(endCodes, std::vector<std::uint32_t>{0});

    // The script deletes itself as its last step.
    const std::string script = folder + kScriptName;
    // The wait is at most 600 × 50 ms, which is 30 s.
    for (int i = 0; i < 600 && platform::FileExists(script); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(platform::FileExists(script)) << "the script did not finish";

    EXPECT_EQ(test::ReadFileBytes(paths.modulePath), "new module");
    EXPECT_EQ(test::ReadFileBytes(paths.hostPath), "new host");
    EXPECT_FALSE(platform::FileExists(paths.moduleUpdatePath));
    EXPECT_FALSE(platform::FileExists(paths.hostUpdatePath));
    const std::string report = test::ReadFileBytes(folder + "child-report.txt");
    // Each argument stands on its own line of the report, so this one search checks their order,
    // their count and their words.
    EXPECT_NE(report.find("\n0\ntwo words\n100%\n"), std::string::npos) << report;
    EXPECT_FALSE(platform::FileExists(folder + "pwned"));
    EXPECT_FALSE(platform::FileExists(temp / "pwned"));
}

}  // namespace
}  // namespace vu
