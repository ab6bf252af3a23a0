// The download stage: every needed entry fetched into its temporary file below the cache folder,
// resumed from the range record, skipped when its digest already matches, with progress, the
// measured speed and the speed limit. A transfer must end at the listed size; in a download-only
// job it must also end with the listed digest, checked as the bytes arrive.

#include "job/download_thread.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "context/work_paths.h"
#include "job/error_update.h"
#include "job/job_files.h"
#include "job/package_line.h"
#include "platform/file_system.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/integer_text.h"
#include "support/path_helpers.h"
#include "support/md5.h"
#include "support/url_helpers.h"
#include "text/ascii.h"

namespace vu {

namespace {

constexpr char kDownloadLabel[] = "[DownloadFile Err]";
constexpr char kStartRangeKey[] = "StartRange";
constexpr char kPreStartRangeKey[] = "PreStartRange";
constexpr char kEraseFailedPrefix[] = "[Ini]EraseSection Failed: ";
constexpr std::uint32_t kLimiterPauseMs = 100;
constexpr double kProgressScale = 10000.0;

// Ties go to the even neighbour, as the default floating point rounding does.
std::int32_t RoundedScale(double fraction) {
    return static_cast<std::int32_t>(std::nearbyint(fraction * kProgressScale));
}

std::string DownloadAddress(const std::string& base, const TFileInfo& entry) {
    // The name is encoded on its own, so that a "#", "?" or "=" in it stays part of the file's
    // path; the query is added after encoding: the digest is sent as it stands.
    return EncodeUrl(MakeUrlFolder(base)) + EncodeUrlPath(entry.LocalName) + "?md5=" + entry.Digest;
}

// A range record position: 0 when missing or not a number.
std::int64_t ReadPosition(TNEIniFile& ini, const std::string& section, const char* key) {
    return ParseInteger64(ini.ReadString(section, key, "")).value_or(0);
}

}  // namespace

bool TDownloadThread::DownloadFiles() {
    SetErrorCode(status::kFileFailed);
    const auto count = static_cast<std::int32_t>(NeedList.size());
    if (count == 0) return false;
    Notify(status::kDownloadBegin, count, 0, nullptr);
    CurrentIndex = 0;
    WriteDiagnosticLog("Start Download File ...", false);

    const WorkPathValues paths = CurrentWorkPaths();
    for (std::int32_t index = 0; index < count; ++index) {
        if (StopIsRequested()) return false;
        TFileInfo& entry = *NeedList[static_cast<std::size_t>(index)];
        // The analysis admits only names inside the folder; this stage joins them to another.
        if (!IsSafeLocalName(entry.LocalName)) {
            throw ErrorUpdate(FileNamePart(entry.LocalName), status::kFileFailed);
        }
        const std::string tempPath = paths.cacheDir + entry.LocalName + kTempExtension;
        // A link planted in the working folder could lead the download anywhere.
        if (!platform::ReachedWithoutLinks(paths.workDir, tempPath)) {
            ReportLinkedPath(tempPath);
            throw ErrorUpdate(FileNamePart(entry.LocalName), status::kFileFailed);
        }
        const std::string folder = FolderOfPath(tempPath);
        if (!platform::MakeFoldersBelow(paths.workDir, folder)) {
            throw std::runtime_error("Cannot create the folder " + folder);
        }
        ClearReadOnly(folder);
        ClearReadOnly(tempPath);

        Md5Context prefix;
        const TempFileState found = ReadTempFile(entry, tempPath, prefix);
        if (found.complete) {
            entry.Downloaded = true;
            Notify(status::kDownloadFileDone, index + 1, count, entry.LocalName.c_str());
            EraseRangeSection(entry.Digest, true);
            ++CurrentIndex;
            continue;
        }

        Notify(status::kDownloadFile, index + 1, count, entry.LocalName.c_str());
        CurrentFileName = FileNamePart(entry.LocalName);
        const std::string address = DownloadAddress(FDownloadUrl, entry);
        const std::string retryAddress = DownloadAddress(FallbackDownloadUrl, entry);
        WriteDiagnosticLog("[Local/Name/Url/Url2]" + tempPath + "/" + CurrentFileName + "/" +
                               address + "/" + retryAddress,
                           false);
        {
            std::int64_t startPosition = 0;
            platform::File file = OpenTempFile(entry, paths.workDir, tempPath, found, startPosition);
            DownloadStartTick = Clock.tickCount();
            SetTransferEvents(nullptr, [this](std::int64_t workCount, std::int64_t length) {
                OnDownloadProgress(workCount, length);
            });
            // A listed size is the file's: a server sending more or less fails the attempt. A
            // download-only job has no later check, so its transfers also check the digest.
            StreamExpectation expected;
            expected.size = entry.Size;
            if (DownloadOnly) {
                expected.digest = entry.Digest;
                if (startPosition == found.resumeAt) expected.prefix = prefix;
            }
            const bool fetched = HttpGetStream(address, retryAddress, kDownloadLabel, file,
                                               startPosition, expected);
            SetTransferEvents(nullptr, nullptr);
            if (!fetched) {
                if (DownloadOnly && TransferDigestMismatched()) {
                    file.Close();
                    DiscardTempFile(entry, paths.workDir, tempPath);
                }
                throw ErrorUpdate(CurrentFileName, status::kFileFailed);
            }
            // The verified bytes end the file: an older, longer copy's tail goes.
            if (DownloadOnly && file.Size() > TransferEnd()) file.Truncate(TransferEnd());
            entry.Downloaded = true;
            Notify(status::kDownloadFileDone, index + 1, count, entry.LocalName.c_str());
            EraseRangeSection(entry.Digest, false);
            file.Close();
        }
        if (StopIsRequested()) return false;
        ++CurrentIndex;
    }
    WriteDiagnosticLog("Download Complate ...", false);
    Notify(status::kDownloadEnd, count, 0, nullptr);
    if (DownloadOnly) return true;
    return PlaceFiles();
}

TDownloadThread::TempFileState TDownloadThread::ReadTempFile(const TFileInfo& entry,
                                                            const std::string& tempPath,
                                                            Md5Context& prefix) {
    TempFileState state;
    if (!platform::FileExists(tempPath)) return state;
    state.exists = true;
    platform::File file = platform::File::Open(tempPath, platform::FileAccess::Read,
                                               platform::FileShare::Read,
                                               platform::FileCreation::OpenExisting);
    const std::int64_t size = file.Size();
    // A file longer than listed is no earlier part of the listed one: it starts afresh.
    state.tooLong = entry.Size >= 0 && size > entry.Size;
    state.resumeAt = ReadPosition(*RangeIni, entry.Digest, kStartRangeKey);
    if (state.resumeAt < 0 || state.resumeAt > size || state.tooLong) state.resumeAt = 0;
    state.complete = EqualsIgnoringAsciiCase(DigestToHex(StreamDigest(file, state.resumeAt, prefix)),
                                             entry.Digest);
    return state;
}

platform::File TDownloadThread::OpenTempFile(const TFileInfo& entry, const std::string& workDir,
                                             const std::string& tempPath,
                                             const TempFileState& found,
                                             std::int64_t& startPosition) {
    try {
        if (!found.exists) {
            startPosition = 0;
            return platform::File::OpenBelow(workDir, tempPath, platform::FileAccess::ReadWrite,
                                             platform::FileShare::Read,
                                             platform::FileCreation::CreateAlways);
        }
        // An earlier transfer's bytes stay: the file is opened without truncating it, unless it
        // is longer than the listed file.
        platform::File file = platform::File::OpenBelow(
            workDir, tempPath, platform::FileAccess::ReadWrite, platform::FileShare::Read,
            platform::FileCreation::OpenExisting);
        if (found.tooLong) file.Truncate(0);
        startPosition = found.resumeAt > file.Size() ? 0 : found.resumeAt;
        RangeIni->WriteString(entry.Digest, kPreStartRangeKey, std::to_string(startPosition));
        return file;
    } catch (const std::exception& error) {
        const std::string text =
            "Create temp file " + entry.LocalName + " failed: " + error.what();
        AddJobLogLine(text);
        AddCurrentErrorLine(text);
        throw ErrorUpdate(FileNamePart(entry.LocalName), status::kFileFailed);
    }
}

void TDownloadThread::DiscardTempFile(const TFileInfo& entry, const std::string& workDir,
                                      const std::string& tempPath) {
    ClearReadOnly(tempPath);
    platform::RemoveFileBelow(workDir, tempPath);
    EraseRangeSection(entry.Digest, false);
    const std::string text = "Deleted " + tempPath + ": it does not have the listed MD5 " +
                             entry.Digest;
    AddJobLogLine(text);
    AddCurrentErrorLine(text);
}

void TDownloadThread::EraseRangeSection(const std::string& digest, bool alsoDiagnosticLog) {
    try {
        RangeIni->EraseSection(digest);
    } catch (const std::exception&) {
        const std::string text = kEraseFailedPrefix + digest;
        AddJobLogLine(text);
        if (alsoDiagnosticLog) WriteDiagnosticLog(text, true);
    }
}

void TDownloadThread::OnDownloadProgress(std::int64_t workCount, std::int64_t contentLength) {
    const auto count = static_cast<double>(NeedList.size());
    const TFileInfo& entry = *NeedList[static_cast<std::size_t>(CurrentIndex)];
    const std::int64_t start = TransferRangeStart();
    const std::int64_t position = start + workCount;
    // An answer without a length is measured against the listed size, else against itself.
    std::int64_t total = contentLength >= 0 ? start + contentLength
                                            : (entry.Size > 0 ? entry.Size : position);
    if (total <= 0) total = 1;
    const double fileFraction = static_cast<double>(position) / static_cast<double>(total);
    const std::int32_t fileProgress = RoundedScale(fileFraction);
    const std::int32_t overallProgress =
        RoundedScale(static_cast<double>(CurrentIndex) / count + (1.0 / count) * fileFraction);

    if (!entry.Digest.empty()) {
        const std::int64_t previous = ReadPosition(*RangeIni, entry.Digest, kPreStartRangeKey);
        RangeIni->WriteString(entry.Digest, kStartRangeKey, std::to_string(previous));
        RangeIni->WriteString(entry.Digest, kPreStartRangeKey, std::to_string(position));
    }

    const std::uint32_t elapsed = Clock.tickCount() - DownloadStartTick;
    if (elapsed > 0 && workCount > 0) {
        CurrentSpeed.store(static_cast<double>(workCount) / elapsed * 1000.0);
    }
    Notify(status::kDownloadProgress, fileProgress, overallProgress, CurrentFileName.c_str());
    HoldToSpeedLimit(workCount);
}

void TDownloadThread::HoldToSpeedLimit(std::int64_t workCount) {
    const auto wholeSeconds = [this] { return (Clock.tickCount() - DownloadStartTick) / 1000; };
    // Nothing is held back in a transfer's first second; a stop ends the wait.
    for (std::uint32_t seconds = wholeSeconds();
         seconds != 0 && LimitSpeed.load() != kNoSpeedLimit && !StopIsRequested() &&
         static_cast<double>(workCount) / seconds > LimitSpeed.load();
         seconds = wholeSeconds()) {
        Clock.sleep(kLimiterPauseMs);
    }
}

}  // namespace vu
