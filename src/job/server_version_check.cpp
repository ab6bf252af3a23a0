// The server version check: refuses a host whose installed version lies outside the range of
// versions the server's update accepts.

#include "job/download_thread.h"

#include "context/work_paths.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "job/version_file_fetch.h"
#include "platform/file_system.h"
#include "support/file_helpers.h"
#include "support/fixed_text.h"
#include "support/text_compare.h"
#include "support/url_helpers.h"
#include "transfer/log_text.h"

namespace vu {

namespace {

constexpr char kOutOfRangeMessage[] = "Version not Right";
// A checkCode of 1 means the local version sorts before VersionBegin, 2 means VersionVal sorts
// before it, and 0 means it lies within the range.
constexpr std::int32_t kBelowRange = 1;
constexpr std::int32_t kAboveRange = 2;

}  // namespace

void TDownloadThread::CheckServerVersion(std::int32_t& checkCode) {
    checkCode = 0;
    // The fetched text is written to the saved version list file with CRLF line ends, then read
    // back through the ini reader.
    const std::string text = FetchVersionFile(
        *this, VersionFileAddress(MakeUrlFolder(FDownloadUrl) + kServerVersionFileName));
    const std::string target = WorkDir() + kVersionListFileName;
    ClearReadOnly(target);
    ReplaceLogFile(target, WithCrLfLineEnds(text));
    SetErrorCode(status::kVersionNotRight);
    std::string versionBegin;
    std::string versionVal;
    {
        // The ini object goes out of scope before the file is removed below.
        TNEIniFile versionFile(target);
        versionBegin = versionFile.ReadString("Info", "VersionBegin", "");
        versionVal = versionFile.ReadString("Info", "VersionVal", "");
    }
    // Versions compare as text only, never as numbers.
    const std::string local = FixedFieldText(Request().Version);
    // As text, "10.0" sorts before "9.0", so a VersionBegin of "9.0" puts a local "10.0" below
    // range, giving code 1.
    if (CompareText(local, versionBegin) < 0) {
        checkCode = kBelowRange;
    } else if (CompareText(versionVal, local) < 0) {
        checkCode = kAboveRange;
    }
    // The file is removed before any throw, whether or not the version passes.
    platform::RemoveFile(target);

    if (checkCode != 0) throw ErrorUpdate(kOutOfRangeMessage, status::kVersionNotRight);
    Notify(status::kVersionInRange, 0, 0, "");
}

}  // namespace vu
