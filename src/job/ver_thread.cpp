/*
 * Fetches the version list named by the request, saves it in the working folder and reports the
 * outcome to the host. Execute runs FetchAndSave and turns any exception into a status code and a
 * message. It then saves the job log and sends the notification and the end message, in that
 * order. FetchAndSave sets the port, creates the folder, fetches the file and hands the text to
 * SaveList. SaveList logs a save failure and raises it again as ErrorUpdate, so Execute reports it
 * with its own code.
 */
#include "job/ver_thread.h"

#include <exception>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "job/version_catalogue.h"
#include "job/version_file_fetch.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "support/fixed_text.h"
#include "support/path_helpers.h"
#include "support/url_helpers.h"
#include "transfer/log_text.h"

namespace vu {

namespace {

constexpr char kSaveFailedMessage[] = "Version cannot Save";
constexpr char kSaveErrorPrefix[] = "Save VerList error: ";

}  // namespace

void TVerThread::Execute() {
    // On success the code stays at this value and the text becomes the saved file's path.
    StatusCode code = status::kNothingToUpdate;
    std::string text;
    try {
        text = FetchAndSave();
    } catch (const ErrorUpdate& error) {
        code = error.Code;
        text = error.what();
        // Only ErrorUpdate adds an error line; any other exception goes straight to the
        // notification with kFailed.
        AddErrorLine(text, code);
    } catch (const std::exception& error) {
        code = status::kFailed;
        text = error.what();
    } catch (...) {
        code = status::kFailed;
        text = "Unknown exception";
    }
    // The error lines go with the worker: only the job log is kept.
    try {
        // A job log that cannot be saved is only logged, so the host is still told the outcome
        // below.
        SaveJobLog(WorkDir() + kJobLogName);
    } catch (...) {
        LogSwallowedFailure("TVerThread");
    }
    Notify(status::kVersionListEnded, code, 0, text.c_str());
    SendEndMessage(kVersionListEndedMessage, code);
}

std::string TVerThread::FetchAndSave() {
    const std::string listUrl = FixedFieldText(Request().ListUrl);
    // The port comes from the list URL with backslashes turned to slashes, with 80 passed as the
    // fallback; the retry port starts equal to it.
    Port = PortOfUrl(ExtractUrlPath(BackslashToSlash(listUrl)), 80);
    RetryPort = Port;

    const std::string workDir = WorkDir();
    const std::string target = workDir + kVersionListFileName;
    platform::MakeFolders(workDir);

    const std::string text = FetchVersionFile(*this, VersionFileAddress(listUrl));
    // The fetch has succeeded at this point, so any failure from here on is tagged as the list not
    // being saved.
    SetErrorCode(status::kVersionListNotSaved);
    SaveList(text, target);
    return target;
}

void TVerThread::SaveList(const std::string& text, const std::string& target) {
    try {
        // SaveVersionList also records the path and its digest, which later version checks compare
        // against.
        SaveVersionList(target, WithCrLfLineEnds(text));
    } catch (const std::exception& error) {
        const std::string line = kSaveErrorPrefix + std::string(error.what());
        AddJobLogLine(line);
        // The diagnostic write has its own guard so that the ErrorUpdate below is always the
        // exception that leaves.
        try {
            WriteDiagnosticLog(line, true);
        } catch (...) {
            // A diagnostic log that cannot be written does not change the outcome.
        }
        AddCurrentErrorLine(line + " File: " + target);
        // Raised again as ErrorUpdate so that Execute adds the error line and reports
        // kVersionListNotSaved.
        throw ErrorUpdate(kSaveFailedMessage, status::kVersionListNotSaved);
    }
}

}  // namespace vu
