/*
 * Runs one update job on its worker thread. Execute takes the request through its stages in order,
 * and turns any exception into a result code and a message. It then saves the records and logs,
 * reports the outcome to the host, and last sends the end message that lets the window's thread
 * free the job. Stopping is cooperative: RequestStop sets a flag and aborts transfers, and
 * CheckStop after each stage raises an interruption code.
 */
#include "job/download_thread.h"

#include <exception>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "support/diagnostic_log.h"
#include "support/fixed_text.h"
#include "support/value_helpers.h"
#include "transfer/report_endpoint.h"
#include "vu_version.h"

namespace vu {

namespace {

constexpr char kReportProductName[] = "RaVuviraZu";
constexpr char kLinesRefusedMessage[] = "Package list lines refused: ";

}  // namespace

bool SwitchIsOn(std::uint16_t value) {
    // Only the low four bits matter, and all four must be set. For example, 0xF and 0x1F are on,
    // while 0x7 is off.
    return (value & 0xF) == 0xF;
}

TDownloadThread::TDownloadThread(HttpClientFactory clientFactory)
    : TSynDownloadThread(std::move(clientFactory)) {}

TDownloadThread::~TDownloadThread() {
    // Waits for the thread to finish before the members are destroyed.
    WaitFor();
}

void TDownloadThread::HandOverRequest(const UpdateRequest& request) {
    TakeRequest(request);
    ApplyWorkSubDir(Request());
    // Read after ApplyWorkSubDir. In Execute it decides whether the stages after the download run.
    DownloadOnly = (static_cast<std::uint32_t>(Request().Flags) & VU_FLAG_DOWNLOAD_ONLY) != 0;
}

void TDownloadThread::RequestStop(bool detach) noexcept {
    // The flag is set before the transfers are aborted, so a stage woken by the abort sees the
    // stop when it checks.
    StopRequested.exchange(1);
    if (detach) DetachCallback();
    AbortTransfers();
}

void TDownloadThread::CheckStop(StatusCode code) {
    if (StopIsRequested()) throw ErrorUpdate(message::kUpdateInterrupted, code);
}

void TDownloadThread::Execute() {
    // A thread terminated before it ran, as StopJob does with a job that never started, ends
    // without a notification or an end message.
    if (Terminated()) return;
    std::int32_t checkCode = 0;
    JobRunning.store(true);
    StatusCode result = status::kNothingToUpdate;
    std::string message;
    try {
        Notify(status::kJobStarted, 0, 0, nullptr);
        DeleteLogFile(WorkDir() + kErrorLogName);
        WriteErrorLogHeader(FixedFieldText(Request().ProductName),
                            FixedFieldText(Request().Version));
        WriteDiagnosticLog("Start...", false);

        PrepareJob();
        if (SwitchIsOn(Request().VersionCheck)) CheckServerVersion(checkCode);
        CheckStop(SelectValue(FetchPackageList(), status::kInterrupted11, status::kInterrupted10));
        CheckStop(SelectValue(AnalyseFiles(), status::kInterrupted10, status::kInterrupted11));
        const bool downloaded = DownloadFiles();
        // In download-only mode the later stages and their stop checks are skipped, including the
        // stop check on the download's own result.
        if (!DownloadOnly) {
            CheckStop(SelectValue(downloaded, status::kInterrupted12, status::kInterrupted10));
            CheckStop(SelectValue(RunDownloadedPrograms(), status::kInterrupted14,
                                  status::kInterrupted12));
            CheckStop(SelectValue(ApplyDiffPatches(), status::kInterrupted1F,
                                  status::kInterrupted14));
            RunPackageInstaller();
            DeleteKeptArchives();
            FinalCleanup();
        }
        // The rest is done, but the installation is not complete.
        if (RefusedLineCount > 0) {
            throw ErrorUpdate(kLinesRefusedMessage + std::to_string(RefusedLineCount),
                              status::kListLinesRefused);
        }
    } catch (const ErrorUpdate& error) {
        // An ErrorUpdate keeps its own code. Any other exception becomes kFailed.
        result = error.Code;
        message = error.what();
        AddErrorLine(message, error.Code);
    } catch (const std::exception& error) {
        result = status::kFailed;
        message = error.what();
        AddCurrentErrorLine(message);
    } catch (...) {
        // Not a failure the stages describe, but a failure all the same: never reported as
        // success.
        result = status::kFailed;
        message = "Unknown exception";
        AddCurrentErrorLine(message);
    }

    // Records are flushed before the host is told that the job has ended.
    FlushRecords();
    try {
        // A failure to save or upload the logs is only logged, and does not change the job's
        // result.
        SaveLogsAndReport();
    } catch (...) {
        LogSwallowedFailure("SaveLogsAndReport");
    }
    JobRunning.store(false);

    // Nothing to update with a non-empty NeedList is reported as updated, with the count of needed
    // files in place of the check code. For example, 3 needed files give kUpdated and 3.
    if (result == status::kNothingToUpdate && !NeedList.empty()) {
        Notify(status::kJobEnded, status::kUpdated, static_cast<std::int32_t>(NeedList.size()),
               message.c_str());
    } else {
        Notify(status::kJobEnded, result, checkCode, message.c_str());
    }
    // Sent last: once it is handled, the window's thread frees this object.
    SendEndMessage(kJobEndedMessage, 0);
}

void TDownloadThread::FlushRecords() noexcept {
    // Record writes close together are saved together; whatever waits is saved before the host
    // hears the job has ended, as it may exit then without unloading the library.
    for (TNEIniFile* const record : {FileListIni.get(), InstallLogIni.get(), RangeIni.get()}) {
        // A record that was never created is skipped.
        if (record == nullptr) continue;
        try {
            record->UpdateFile();
        } catch (...) {
            // A record that cannot be saved is decided again by the next job.
        }
    }
}

void TDownloadThread::SaveLogsAndReport() {
    const std::string workDir = WorkDir();
    SaveJobLog(workDir + kJobLogName);
    SaveErrorLog(workDir + kErrorLogName);
    UploadErrorLog(workDir + kErrorLogName, kReportProductName, ReportEndpointUrl(),
                   kVersionText, std::to_string(Request().Flags));
    DeleteLogFile(workDir + kErrorLogName);
}

}  // namespace vu
