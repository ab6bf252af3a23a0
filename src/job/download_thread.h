#pragma once
// The update job: one run of a fixed sequence of stages on a thread of its own, told to the host
// through notifications and ended with one final notification.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "job/file_info.h"
#include "job/job_clock.h"
#include "job/status_codes.h"
#include "platform/file.h"
#include "support/md5.h"
#include "support/ne_ini_file.h"
#include "transfer/syn_download_thread.h"

namespace vu {

struct WorkPathValues;
struct DiffPatchFailure;

// A program the run stage starts: its full path and the entry it came from.
struct RunListItem {
    std::string path;
    const TFileInfo* entry;
};

class TDownloadThread : public TSynDownloadThread {
public:
    explicit TDownloadThread(HttpClientFactory clientFactory = {});
    ~TDownloadThread() override;

    // Before the thread starts, on the caller's thread: copies the record, applies the working
    // subfolder its ListUrl names and takes DownloadOnly from its Flags.
    void HandOverRequest(const UpdateRequest& request);

    // From any thread, without waiting: the job stops at its next stop check, its transfers
    // make no further attempt and the one in progress is broken off; with detach the host
    // hears nothing more from it.
    void RequestStop(bool detach) noexcept;

    // Before the thread starts: the clock of the speed measurement and the limiter.
    void SetClock(JobClock clock) { Clock = std::move(clock); }

    bool IsJobRunning() const noexcept { return JobRunning.load(); }
    bool IsDownloadOnly() const noexcept { return DownloadOnly; }

protected:
    void Execute() override;

    // Raises ErrorUpdate(code, "更新中断！") once a stop was requested.
    void CheckStop(StatusCode code);
    bool StopIsRequested() const noexcept { return StopRequested.load() != 0; }

    // The stages, in the order Execute runs them. Each is one call in one place.
    virtual void PrepareJob();
    virtual void CheckServerVersion(std::int32_t& checkCode);
    virtual bool FetchPackageList();
    virtual bool AnalyseFiles();
    virtual bool DownloadFiles();
    virtual bool PlaceFiles();
    virtual bool RunDownloadedPrograms();
    virtual bool ApplyDiffPatches();
    virtual void RunPackageInstaller();
    virtual void DeleteKeptArchives();
    virtual void FinalCleanup();

    // The end of every job: logs saved, the error report sent when it holds an error.
    virtual void SaveLogsAndReport();

    // Logs and reports a package list line that is never acted on, and counts it: a job that
    // refused a line ends with a failure once it has done the rest.
    void RejectListLine(const std::string& reason, const std::string& line);

    // After the package list arrived through a redirect: the download base follows the list.
    void OnListRedirect(const std::string& location);
    // The work handler of file transfers: progress, the range record, speed and the limiter.
    void OnDownloadProgress(std::int64_t workCount, std::int64_t contentLength);

    std::vector<std::string> PackageList;
    std::vector<RunListItem> RunList;
    std::vector<std::string> KeptArchives;
    std::unique_ptr<TNEIniFile> FileListIni;
    std::unique_ptr<TNEIniFile> InstallLogIni;
    std::unique_ptr<TNEIniFile> RangeIni;
    std::vector<std::unique_ptr<TFileInfo>> NeedList;
    // Package list lines the analysis refused.
    std::size_t RefusedLineCount = 0;
    std::atomic<bool> JobRunning{false};
    std::string FDownloadUrl;
    std::string FallbackDownloadUrl;
    std::int32_t CurrentIndex = 0;
    std::string CurrentFileName;
    std::uint32_t DownloadStartTick = 0;
    std::atomic<std::int32_t> StopRequested{0};
    bool DownloadOnly = false;
    JobClock Clock;

private:
    // Saves the record writes still waiting, so that they are on disk when the job has ended.
    void FlushRecords() noexcept;
    // The file analysis of one listed entry: true when it needs work.
    bool IsNeeded(const std::string& entryName, const std::string& localName,
                  const std::string& digest, std::int64_t size, const std::string& workDir);
    // Logs and reports a path below the working folder that is refused for a link on its way.
    void ReportLinkedPath(const std::string& path);
    // What an earlier transfer left of an entry's temporary file.
    struct TempFileState {
        bool exists = false;
        bool complete = false;      // it has the listed digest
        bool tooLong = false;       // longer than the listed size
        std::int64_t resumeAt = 0;  // where a transfer into it starts
    };
    // Reads the temporary file once: whether it is complete, where a transfer resumes it, and
    // (in prefix) the digest state of its bytes before that position.
    TempFileState ReadTempFile(const TFileInfo& entry, const std::string& tempPath,
                               Md5Context& prefix);
    // Opens the entry's temporary file below the working folder (cut to nothing when it was
    // too long) and returns where its transfer starts.
    platform::File OpenTempFile(const TFileInfo& entry, const std::string& workDir,
                                const std::string& tempPath, const TempFileState& found,
                                std::int64_t& startPosition);
    // Deletes a temporary file that its transfers left with another digest, and its range
    // record.
    void DiscardTempFile(const TFileInfo& entry, const std::string& workDir,
                         const std::string& tempPath);
    void EraseRangeSection(const std::string& digest, bool alsoDiagnosticLog);

    // The placement of one entry. PlaceArchive answers true when the archive's temporary file is
    // kept in the cache for the rest of the job.
    bool PlaceArchive(TFileInfo& entry, const WorkPathValues& paths, const std::string& tempPath);
    void PlacePlainFile(TFileInfo& entry, const WorkPathValues& paths, const std::string& tempPath);
    // The patch step of an entry marked with a bar: its placed patch file applied to its target.
    void ApplyEntryPatch(const TFileInfo& entry);
    // The digest check of a temporary file: on a mismatch the file is deleted, the mismatch
    // line logged and false answered.
    bool TempFileMatches(const TFileInfo& entry, const std::string& workDir,
                         const std::string& tempPath);
    // The entry's digest under its name in the file record.
    void RecordPlaced(const TFileInfo& entry);
    // The speed limiter: pauses while the current transfer's average rate is above the limit.
    void HoldToSpeedLimit(std::int64_t workCount);

    // The differential patch batch. A listed path is joined to the working folder; none, with
    // the refusal logged, when it would lead out of it or a link lies on its way.
    std::optional<std::string> ListedPath(const std::string& workDir, const std::string& listed);
    // The "Patch" and "New" items of the list, each failure kept as the latest; false at a stop.
    bool PatchListedFiles(TIniFile& list, const std::vector<std::string>& keys,
                          const std::string& workDir, DiffPatchFailure& failure);
    bool MoveListedFiles(TIniFile& list, const std::vector<std::string>& keys,
                         const std::string& workDir, DiffPatchFailure& failure);
};

// The request's switches: a stage runs when the low four bits of its field are all set.
bool SwitchIsOn(std::uint16_t value);


}  // namespace vu
