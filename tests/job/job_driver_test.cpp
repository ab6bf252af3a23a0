// The job driver with substituted stages: the order the stages run in, the interrupted codes
// of the stop checks, failures, the epilogue and the final notification, all seen by a host
// callback running on the test's own thread through a real dispatcher window.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/work_paths.h"
#include "helpers/temp_folder.h"
#include "host/dll_main_form.h"
#include "job/download_thread.h"
#include "job/error_update.h"
#include "platform/thread.h"

namespace vu {
namespace {

// One call of the host callback as recorded: hasText tells a null text from an empty one, and
// thread is the id of the calling thread.
struct Notification {
    std::int32_t kind, code, value;
    bool hasText;
    std::string text;
    std::int32_t context;
    std::uint64_t thread;
};

// Kept global because the callback is a plain function with no pointer to a fixture; SetUp clears
// both.
std::vector<Notification> g_notifications;
std::function<void(const Notification&)> g_onNotification;

std::int32_t VU_CALL RecordingCallback(std::int32_t kind, std::int32_t code, std::int32_t value,
                                       const char* text, std::int32_t context) {
    // A null text is stored as "" with hasText false.
    g_notifications.push_back({kind, code, value, text != nullptr, text ? text : "", context,
                               platform::CurrentThreadId()});
    // The hook runs after the notice is stored, so a hook that throws still leaves it recorded;
    // the callback always returns 0.
    if (g_onNotification) g_onNotification(g_notifications.back());
    return 0;
}

// What a stage does when the driver calls it.
enum class Act { ReturnTrue, ReturnFalse, StopThenTrue, StopThenFalse, RaiseUpdateError,
                 // A stage not named in a job's map acts as ReturnTrue. Block waits for
                 // JobTrace::released and then returns false if a stop was requested.
                 RaiseStdError, RaiseOther, Block, RefuseTwoLines };

// What the test sees of a job after it is gone.
struct JobTrace {
    // Shared through a shared_ptr, so the test can still read it after the job that filled it is
    // destroyed.
    std::vector<std::string> stages;
    std::vector<std::string> errorLog;
    // Atomic because the job's thread sets these while the test thread polls them.
    std::atomic<bool> freed{false};
    std::atomic<bool> released{false};  // lets a blocked stage go on
};

// Every overridden stage records its name and then does what the map says for it, so the driver's
// order of calls and its reactions can be checked from outside.
class ScriptedJob : public TDownloadThread {
public:
    ScriptedJob(std::map<std::string, Act> acts, int needed, std::shared_ptr<JobTrace> trace)
        : acts_(std::move(acts)), needed_(needed), trace_(std::move(trace)) {}
    ~ScriptedJob() override {
        // freed is set only after WaitFor returns, so PumpUntilFreed ends only once the job has
        // got that far in its destruction.
        WaitFor();
        trace_->freed = true;
    }

private:
    bool Run(const std::string& stage) {
        trace_->stages.push_back(stage);
        const auto found = acts_.find(stage);
        switch (found == acts_.end() ? Act::ReturnTrue : found->second) {
        case Act::ReturnTrue: return true;
        case Act::ReturnFalse: return false;
        // Asking for a stop inside a stage and then returning either result lets the cases tell a
        // stop cutting a stage short from a stop after it finished.
        case Act::StopThenTrue: RequestStop(false); return true;
        case Act::StopThenFalse: RequestStop(false); return false;
        case Act::RaiseUpdateError: throw ErrorUpdate("Download List Fail", status::kListFailed);
        case Act::RaiseStdError:
            // The code is set before throwing, because the error log of a non-ErrorUpdate
            // exception shows the code current at that moment.
            SetErrorCode(status::kFileFailed);
            throw std::runtime_error("disk on fire");
        // An int is thrown, so the driver's handling of non-std exceptions is exercised.
        case Act::RaiseOther: throw 42;
        case Act::Block:
            while (!trace_->released) platform::SleepMilliseconds(1);
            return !StopIsRequested();
        case Act::RefuseTwoLines:
            RejectListLine("Invalid digest in the package list", "a.dll\tXYZ");
            RejectListLine("Invalid size in the package list", "b.dll\t" + std::string(32, 'A') + "\t-5");
            return true;
        }
        return true;
    }

    void PrepareJob() override { Run("prepare"); }
    void CheckServerVersion(std::int32_t& checkCode) override {
        Run("version");
        // Always 2, which becomes the final notification's value in the cases that run the version
        // check.
        checkCode = 2;
    }
    bool FetchPackageList() override { return Run("list"); }
    bool AnalyseFiles() override {
        // Entries are added before the stage's act runs, so they count even when analysis stops or
        // throws; on a full run the final value equals needed_, e.g. 2 gives value 2.
        for (int i = 0; i < needed_; ++i) NeedList.push_back(std::make_unique<TFileInfo>("a.dll", "a.dll", "", -1));
        return Run("analyse");
    }
    bool DownloadFiles() override { return Run("download"); }
    bool RunDownloadedPrograms() override { return Run("run"); }
    bool ApplyDiffPatches() override { return Run("patch"); }
    void RunPackageInstaller() override { Run("installer"); }
    void DeleteKeptArchives() override { Run("kept"); }
    void FinalCleanup() override { Run("cleanup"); }
    void SaveLogsAndReport() override {
        // Copied before Run, so the trace holds the error log even when the epilogue throws.
        trace_->errorLog = ErrorLog();
        Run("epilogue");
    }

    std::map<std::string, Act> acts_;
    int needed_;
    std::shared_ptr<JobTrace> trace_;
};

// The stages of a full run, in order, with no version check and no stop.
const std::vector<std::string> kAllStages = {"prepare", "list", "analyse", "download", "run",
                                             "patch", "installer", "kept", "cleanup", "epilogue"};
// The text the final notification carries after a stop.
const std::string kInterrupted = "\xB8\xFC\xD0\xC2\xD6\xD0\xB6\xCF\xA3\xA1";

class JobDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_notifications.clear();
        g_onNotification = nullptr;
        // Work paths point into a fresh temp folder, so each test starts clean.
        InitializeWorkPaths(folder_ / "RaVuviraZut.dll", folder_ / "host.exe");
        window_ = std::make_unique<TDllMainForm>([this] {
            // The factory reads the next* fields when the window asks for a job, so Start sets
            // them before calling StartJob.
            auto job = std::make_unique<ScriptedJob>(nextActs_, nextNeeded_, nextTrace_);
            return job;
        });
    }

    void TearDown() override {
        // The window goes first, while folder_ and the fields its factory reads still exist.
        window_.reset();
        g_onNotification = nullptr;
    }

    std::shared_ptr<JobTrace> Start(std::map<std::string, Act> acts, int needed = 0,
                                    std::uint32_t flags = 0, std::uint16_t versionCheck = 0,
                                    bool withCallback = true, std::int32_t context = 7) {
        nextActs_ = std::move(acts);
        nextNeeded_ = needed;
        // A fresh trace for each start, returned so the test keeps it after a later Start replaces
        // nextTrace_.
        nextTrace_ = std::make_shared<JobTrace>();
        UpdateRequest request{};
        request.Context = context;
        request.Flags = static_cast<std::int32_t>(flags);
        request.VersionCheck = versionCheck;
        request.Callback = withCallback ? &RecordingCallback : nullptr;
        // Notices of the job are only delivered while the window is pumped, so the test has to
        // pump afterwards to see them.
        window_->StartJob(request);
        return nextTrace_;
    }

    // Pumps the window on this thread until the job has been freed.
    void PumpUntilFreed(const JobTrace& trace) {
        const std::uint32_t start = platform::TickCount();
        // Unsigned subtraction keeps the 20-second limit right even if the tick count wraps past
        // 2^32 during the wait.
        while (!trace.freed && platform::TickCount() - start < 20000) {
            // Pending notices are delivered here, on the test's thread, which is where the
            // callback runs.
            window_->DispatchPending();
            platform::SleepMilliseconds(1);
        }
        ASSERT_TRUE(trace.freed) << "the job was not freed";
    }

    // Several jobs in one test share g_notifications, so each is picked out by its context.
    std::vector<Notification> OfContext(std::int32_t context) const {
        std::vector<Notification> result;
        for (const auto& n : g_notifications) {
            if (n.context == context) result.push_back(n);
        }
        return result;
    }

    test::TempFolder folder_;
    std::unique_ptr<TDllMainForm> window_;
    std::map<std::string, Act> nextActs_;
    int nextNeeded_ = 0;
    std::shared_ptr<JobTrace> nextTrace_;
};

struct DriverCase {
    const char* name;
    std::map<std::string, Act> acts;
    int needed;
    std::uint32_t flags;
    std::uint16_t versionCheck;
    std::vector<std::string> stages;
    std::int32_t finalCode;
    std::int32_t finalValue;
    std::string finalText;
};

// Each case expects exactly two notices: the start, kind 0 with no text, and the final one, kind
// 0x0F000000 with the case's code, value and text. With nothing to update the code is 0, and with
// updated files it is 0x0E000000 with the file count as value. 0xEFFFFFFF sets every flag bit
// except 0x10000000, which ends the job after the download.
TEST_F(JobDriverTest, StageOrderStopCodesAndFinalNotification) {
    const std::vector<std::string> untilDownload = {"prepare", "list", "analyse", "download",
                                                    "epilogue"};
    const std::vector<DriverCase> cases = {
        {"nothing to update", {}, 0, 0, 0, kAllStages, 0, 0, ""},
        {"two files updated", {}, 2, 0, 0, kAllStages, 0x0E000000, 2, ""},
        {"version check runs and gives its code", {}, 0, 0, 0x000F,
         {"prepare", "version", "list", "analyse", "download", "run", "patch", "installer",
          "kept", "cleanup", "epilogue"}, 0, 2, ""},
        {"version check switch 0x00F0 skips it", {}, 0, 0, 0x00F0, kAllStages, 0, 0, ""},
        {"download only ends after the download", {}, 3, 0x10000000, 0, untilDownload,
         0x0E000000, 3, ""},
        {"other flag bits change nothing", {}, 1, 0xEFFFFFFF, 0, kAllStages, 0x0E000000, 1, ""},
        {"download only ignores a stop after the download", {{"download", Act::StopThenFalse}},
         1, 0x10000000, 0, untilDownload, 0x0E000000, 1, ""},
        {"stop during the list fetch", {{"list", Act::StopThenFalse}}, 0, 0, 0,
         {"prepare", "list", "epilogue"}, 0x0E000010, 0, kInterrupted},
        {"stop during the analysis", {{"analyse", Act::StopThenFalse}}, 0, 0, 0,
         {"prepare", "list", "analyse", "epilogue"}, 0x0E000011, 0, kInterrupted},
        {"stop after a complete analysis", {{"analyse", Act::StopThenTrue}}, 0, 0, 0,
         {"prepare", "list", "analyse", "epilogue"}, 0x0E000010, 0, kInterrupted},
        {"stop cutting the download short", {{"download", Act::StopThenFalse}}, 1, 0, 0,
         untilDownload, 0x0E000010, 0, kInterrupted},
        {"stop after a complete download", {{"download", Act::StopThenTrue}}, 1, 0, 0,
         untilDownload, 0x0E000012, 0, kInterrupted},
        {"stop after all programs ran", {{"run", Act::StopThenTrue}}, 0, 0, 0,
         {"prepare", "list", "analyse", "download", "run", "epilogue"}, 0x0E000014, 0,
         kInterrupted},
        {"stop cutting the programs short", {{"run", Act::StopThenFalse}}, 0, 0, 0,
         {"prepare", "list", "analyse", "download", "run", "epilogue"}, 0x0E000012, 0,
         kInterrupted},
        {"stop after patching", {{"patch", Act::StopThenTrue}}, 0, 0, 0,
         {"prepare", "list", "analyse", "download", "run", "patch", "epilogue"}, 0x0E00001F, 0,
         kInterrupted},
        {"stop during patching", {{"patch", Act::StopThenFalse}}, 0, 0, 0,
         {"prepare", "list", "analyse", "download", "run", "patch", "epilogue"}, 0x0E000014, 0,
         kInterrupted},
        {"stop after the last check changes nothing", {{"installer", Act::StopThenTrue}}, 2, 0,
         0, kAllStages, 0x0E000000, 2, ""},
        {"planned failure", {{"list", Act::RaiseUpdateError}}, 0, 0, 0,
         {"prepare", "list", "epilogue"}, 0x0E000002, 0, "Download List Fail"},
        {"planned failure keeps the version check code", {{"list", Act::RaiseUpdateError}}, 0,
         0, 0x000F, {"prepare", "version", "list", "epilogue"}, 0x0E000002, 2,
         "Download List Fail"},
        {"other failure", {{"analyse", Act::RaiseStdError}}, 4, 0, 0,
         {"prepare", "list", "analyse", "epilogue"}, 0x0E000001, 0, "disk on fire"},
        {"failure that is no exception object", {{"prepare", Act::RaiseOther}}, 0, 0, 0,
         {"prepare", "epilogue"}, 0x0E000001, 0, "Unknown exception"},
        {"failing epilogue still ends the job", {{"epilogue", Act::RaiseStdError}}, 0, 0, 0,
         kAllStages, 0, 0, ""},
    };
    // Contexts 101, 102, ... give each case its own, so a late notice of an earlier job is not
    // counted.
    std::int32_t context = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trace = Start(c.acts, c.needed, c.flags, c.versionCheck, true, ++context);
        PumpUntilFreed(*trace);
        EXPECT_EQ(trace->stages, c.stages);
        const auto seen = OfContext(context);
        // Asserted first, since the checks below index the second notice.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].kind, 0);
        EXPECT_FALSE(seen[0].hasText);
        EXPECT_EQ(seen[1].kind, 0x0F000000);
        EXPECT_EQ(seen[1].code, c.finalCode);
        EXPECT_EQ(seen[1].value, c.finalValue);
        EXPECT_TRUE(seen[1].hasText);
        EXPECT_EQ(seen[1].text, c.finalText);
    }
}

// A job that refused package list lines does the rest, then ends with a failure saying how many
// it refused, unless a failure or a stop ended it first.
TEST_F(JobDriverTest, RefusedLinesEndAJobThatDidTheRestWithTheirFailureCode) {
    const std::vector<std::string> untilDownload = {"prepare", "list", "analyse", "download",
                                                    "epilogue"};
    // The final text gives how many lines were refused, 2 for RefuseTwoLines.
    const std::string refused = "Package list lines refused: 2";
    const std::vector<DriverCase> cases = {
        {"nothing else to update", {{"analyse", Act::RefuseTwoLines}}, 0, 0, 0, kAllStages,
         0x0E001003, 0, refused},
        {"two files updated", {{"analyse", Act::RefuseTwoLines}}, 2, 0, 0, kAllStages,
         0x0E001003, 0, refused},
        {"download only", {{"analyse", Act::RefuseTwoLines}}, 3, 0x10000000, 0, untilDownload,
         0x0E001003, 0, refused},
        {"the version check code stays the value", {{"analyse", Act::RefuseTwoLines}}, 1, 0,
         0x000F,
         {"prepare", "version", "list", "analyse", "download", "run", "patch", "installer",
          "kept", "cleanup", "epilogue"},
         0x0E001003, 2, refused},
        {"a later failure is reported instead",
         {{"analyse", Act::RefuseTwoLines}, {"run", Act::RaiseUpdateError}}, 1, 0, 0,
         {"prepare", "list", "analyse", "download", "run", "epilogue"}, 0x0E000002, 0,
         "Download List Fail"},
        {"a stop is reported instead",
         {{"analyse", Act::RefuseTwoLines}, {"download", Act::StopThenTrue}}, 1, 0, 0,
         untilDownload, 0x0E000012, 0, kInterrupted},
    };
    std::int32_t context = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto trace = Start(c.acts, c.needed, c.flags, c.versionCheck, true, ++context);
        PumpUntilFreed(*trace);
        EXPECT_EQ(trace->stages, c.stages);
        const auto seen = OfContext(context);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].kind, 0x0F000000);
        EXPECT_EQ(seen[1].code, c.finalCode);
        EXPECT_EQ(seen[1].value, c.finalValue);
        EXPECT_EQ(seen[1].text, c.finalText);
        ASSERT_FALSE(trace->errorLog.empty());
        // 234885123 is 0x0E001003 in decimal, the form the error log writes codes in.
        if (c.finalCode == 0x0E001003) {
            EXPECT_NE(trace->errorLog.back().find("\t234885123\t" + refused), std::string::npos)
                << trace->errorLog.back();
        }
    }
}

TEST_F(JobDriverTest, FailuresReachTheErrorLogWithTheirCodes) {
    auto trace = Start({{"list", Act::RaiseUpdateError}});
    PumpUntilFreed(*trace);
    ASSERT_FALSE(trace->errorLog.empty());
    // 234881026 is 0x0E000002, the code the planned failure carries.
    EXPECT_NE(trace->errorLog.back().find("\t234881026\tDownload List Fail"), std::string::npos)
        << trace->errorLog.back();

    // Any other exception carries the step code current when it was raised.
    trace = Start({{"analyse", Act::RaiseStdError}});
    PumpUntilFreed(*trace);
    ASSERT_FALSE(trace->errorLog.empty());
    // 234881027 is 0x0E000003, the code the stage set before throwing.
    EXPECT_NE(trace->errorLog.back().find("\t234881027\tdisk on fire"), std::string::npos)
        << trace->errorLog.back();
}

TEST_F(JobDriverTest, CallbackRunsOnTheWindowThreadWithTheRequestContext) {
    const auto trace = Start({}, 1, 0, 0, true, 4242);
    PumpUntilFreed(*trace);
    ASSERT_EQ(g_notifications.size(), 2u);
    for (const auto& n : g_notifications) {
        EXPECT_EQ(n.context, 4242);
        // The callback runs on the test's own thread, the one pumping the window, not on the job's
        // thread.
        EXPECT_EQ(n.thread, platform::CurrentThreadId());
    }
}

TEST_F(JobDriverTest, JobWithoutCallbackNotifiesNobodyAndIsStillFreed) {
    const auto trace = Start({}, 2, 0, 0, false);
    PumpUntilFreed(*trace);
    EXPECT_EQ(trace->stages, kAllStages);
    EXPECT_TRUE(g_notifications.empty());
    // Once its job is freed the window holds no job.
    EXPECT_EQ(window_->CurrentJobForTesting(), nullptr);
}

TEST_F(JobDriverTest, RaisingCallbackDoesNotStopTheJob) {
    g_onNotification = [](const Notification& n) {
        // Only the start notice throws; the job still runs every stage and the final notice still
        // arrives.
        if (n.kind == 0) throw std::runtime_error("host failure");
    };
    const auto trace = Start({}, 1);
    PumpUntilFreed(*trace);
    EXPECT_EQ(trace->stages, kAllStages);
    ASSERT_EQ(g_notifications.size(), 2u);
    EXPECT_EQ(g_notifications[1].code, 0x0E000000);
}

TEST_F(JobDriverTest, StopFromInsideTheCallbackEndsTheJobLater) {
    g_onNotification = [this](const Notification& n) {
        // The stop comes from within the start notice. The list stage then returns false, so the
        // job ends with the stop code 0x0E000010.
        if (n.kind == 0) window_->StopJob(false);
    };
    const auto trace = Start({{"list", Act::ReturnFalse}}, 0);
    PumpUntilFreed(*trace);
    EXPECT_EQ(trace->stages, (std::vector<std::string>{"prepare", "list", "epilogue"}));
    ASSERT_EQ(g_notifications.size(), 2u);
    EXPECT_EQ(g_notifications[1].code, 0x0E000010);
    EXPECT_EQ(g_notifications[1].text, kInterrupted);
}

TEST_F(JobDriverTest, SecondStartSilencesTheFirstJob) {
    // The first job blocks in prepare until released is set.
    const auto first = Start({{"prepare", Act::Block}}, 0, 0, 0, true, 1);
    // Let the first job notify its start, then replace it while it is inside a stage.
    const std::uint32_t start = platform::TickCount();
    // Waits up to 10 seconds for the first job's start notice, so the second start comes while the
    // first is inside a stage.
    while (OfContext(1).empty() && platform::TickCount() - start < 10000) {
        window_->DispatchPending();
        platform::SleepMilliseconds(1);
    }
    ASSERT_EQ(OfContext(1).size(), 1u);
    // Starting again while the first job is blocked; after this the first may reach the host no
    // more.
    const auto second = Start({}, 0, 0, 0, true, 2);
    first->released = true;
    PumpUntilFreed(*first);
    PumpUntilFreed(*second);
    // Only the first job's start notice, received before the second start, may be counted.
    EXPECT_EQ(OfContext(1).size(), 1u) << "the replaced job spoke to the host again";
    const auto seen = OfContext(2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].kind, 0);
    EXPECT_EQ(seen[1].code, 0);
    // The replaced job was still asked to stop: it ran no stage after the blocked one.
    EXPECT_EQ(first->stages, (std::vector<std::string>{"prepare", "list", "epilogue"}));
}

TEST_F(JobDriverTest, StopAfterTheJobWasFreedTouchesNothing) {
    const auto trace = Start({}, 0);
    PumpUntilFreed(*trace);
    EXPECT_EQ(window_->CurrentJobForTesting(), nullptr);
    // Both forms of stop with no job present must return with no effect.
    window_->StopJob(false);
    window_->StopJob(true);
}

TEST_F(JobDriverTest, ReplacedJobThatIsNotStartedYetIsStoppedToo) {
    // A job asked to stop before its thread reached the stage block still stops at the first
    // check; the stop with detach keeps it silent.
    const auto first = Start({{"prepare", Act::Block}}, 0, 0, 0, true, 1);
    window_->StopJob(true);
    first->released = true;
    PumpUntilFreed(*first);
    // The start notice may or may not have been delivered before the stop, but nothing else may
    // come from the first job.
    EXPECT_LE(OfContext(1).size(), 1u);
    for (const auto& n : OfContext(1)) EXPECT_EQ(n.kind, 0);
}

}  // namespace
}  // namespace vu
