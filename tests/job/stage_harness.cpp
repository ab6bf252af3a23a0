/*
 * Backs the stage harness declared in the header. SetUp clears the shared notice record, sets the
 * work paths and creates the window. NewJob then builds a job from a request whose callback is the
 * static Record, so each notification the job raises is stored in notices_ and then passed to
 * onNotice_. NewJob runs HandOverRequest, SetClock and PrepareJob in that order on a fresh
 * StageJob. The DrivenClock it installs turns each sleep into a recorded step of its own time
 * instead of a real wait. The other helpers print notices and raised errors for test output,
 * filter notices by kind, catch an ErrorUpdate from a call, and join the job's logs into text.
 */
#include "job/stage_harness.h"

#include <cstdio>
#include <cstring>
#include <ostream>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "support/md5.h"
#include "transfer/log_text.h"

namespace vu::test {

// Static because Record is a plain callback with no object to reach; SetUp clears it so each test
// sees only the notices it caused.
std::vector<Notice> StageTest::notices_;
std::function<void(const Notice&)> StageTest::onNotice_;

std::ostream& operator<<(std::ostream& out, const Notice& notice) {
    char kind[16];
    // The kind shows as eight upper-case hex digits, so 255 prints as 000000FF; the 16-byte buffer
    // holds those digits and the terminator.
    std::snprintf(kind, sizeof kind, "%08X", static_cast<unsigned>(notice.kind));
    return out << "{" << kind << ", " << notice.code << ", " << notice.value << ", \""
               << notice.text << "\"}";
}

std::ostream& operator<<(std::ostream& out, const Raised& raised) {
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(raised.code));
    return out << "{" << code << ", \"" << raised.message << "\"}";
}

// Only an ErrorUpdate becomes a Raised; any other exception leaves this function and reaches the
// test unchanged.
std::optional<Raised> ErrorUpdateOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ErrorUpdate& error) {
        return Raised{error.Code, error.what()};
    }
    return std::nullopt;
}

std::vector<Notice> OfKinds(const std::vector<Notice>& notices,
                            const std::vector<std::int32_t>& kinds) {
    std::vector<Notice> result;
    for (const auto& notice : notices) {
        // Notices keep their order; a kind listed twice in kinds copies each matching notice
        // twice.
        for (const auto kind : kinds) {
            if (notice.kind == kind) result.push_back(notice);
        }
    }
    return result;
}

std::vector<std::string> StageJob::NeededNames() const {
    std::vector<std::string> names;
    for (const auto& entry : NeedList) names.push_back(entry->LocalName);
    return names;
}

JobClock DrivenClock::Clock() {
    JobClock clock;
    // Both lambdas capture this, so the job may use the clock only while clock_ lives; TearDown
    // resets job_ before the fixture's members go.
    clock.tickCount = [this] { return now; };
    clock.sleep = [this](std::uint32_t milliseconds) {
        // Sleeping returns at once and only moves time on: from 100000, sleep(250) leaves now at
        // 100250 and sleeps holding 250.
        sleeps.push_back(milliseconds);
        now += milliseconds;
    };
    return clock;
}

std::int32_t VU_CALL StageTest::Record(std::int32_t kind, std::int32_t code, std::int32_t value,
                                       const char* text, std::int32_t) {
    // A null text is stored as "(null)", and the result is 0 for every notification.
    notices_.push_back({kind, code, value, text ? text : "(null)"});
    if (onNotice_) onNotice_(notices_.back());
    return 0;
}

void StageTest::SetUp() {
    notices_.clear();
    onNotice_ = nullptr;
    // The work paths are set before the window and any job are made, so both see this test's
    // folder.
    InitializeWorkPaths(folder_ / "RaVuviraZut.dll", folder_ / "host.exe");
    window_ = std::make_unique<TDllMainForm>();
}

void StageTest::TearDown() {
    // Cleared first, so nothing raised while the job and window are destroyed reaches a handler
    // that captured test locals.
    onNotice_ = nullptr;
    job_.reset();
    window_.reset();
}

StageJob& StageTest::NewJob(const std::string& listUrl, std::uint32_t flags,
                            const std::string& version) {
    job_.reset();
    UpdateRequest request{};
    // At most the field's size is copied; a shorter URL keeps the terminator from the zeroed
    // request, while one that fills the field has none.
    std::memcpy(request.ListUrl, listUrl.data(), std::min(listUrl.size(), sizeof request.ListUrl));
    std::memcpy(request.Version, version.data(), std::min(version.size(), sizeof request.Version));
    request.Flags = static_cast<std::int32_t>(flags);
    request.Callback = &Record;
    job_ = std::make_unique<StageJob>(script_->Factory());
    job_->HandOverRequest(request);
    job_->SetClock(clock_.Clock());
    // PrepareJob runs last, after the request and the driven clock are in place.
    job_->PrepareJob();
    return *job_;
}

void StageTest::SetPackageList(const std::string& text) {
    // Replaces whatever list the job holds; NewJob must have run first, as job_ is dereferenced.
    job_->PackageList = SplitLines(text);
}

std::string StageTest::Work(const std::string& name) const { return WorkDir() + name; }
std::string StageTest::Cache(const std::string& name) const { return CacheDir() + name; }

std::string StageTest::JobLogText() const {
    std::string text;
    // Every line gets its own "\n", so an empty log gives "" and two lines give "a\nb\n".
    for (const auto& line : job_->JobLog()) text += line + "\n";
    return text;
}

std::string StageTest::ErrorLogText() const {
    std::string text;
    for (const auto& line : job_->ErrorLog()) text += line + "\n";
    return text;
}

std::string DigestOf(const std::string& bytes) {
    Md5Context context;
    context.Add(bytes.data(), bytes.size());
    return DigestToHex(context.Finish());
}

}  // namespace vu::test
