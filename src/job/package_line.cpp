#include "job/package_line.h"

#include <array>
#include <iterator>

#include "context/work_paths.h"
#include "job/job_files.h"
#include "platform/code_page.h"
#include "support/device_names.h"
#include "support/diagnostic_log.h"
#include "support/file_helpers.h"
#include "support/integer_text.h"

namespace vu {

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
    return text;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Windows drops a trailing dot or space from a name, so the file would not be the one listed.
bool IsAlteredByWindows(std::string_view component) {
    return component.back() == '.' || component.back() == ' ';
}

// Control characters, DEL, and what Windows forbids in names beyond the markers and
// separators, which never reach a local name.
bool IsForbiddenInNames(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < ' ' || byte == 0x7F || c == '<' || c == '>' || c == '"';
}

// The files the component keeps in the working folder: a list must never overwrite or delete
// its records, logs, saved version list or batch file, nor reach into its cache.
bool IsWorkingFileName(std::string_view localName, const AnsiCharset& charset) {
    const std::string_view cacheFolder(kCacheFolderName, std::size(kCacheFolderName) - 2);  // without its backslash
    const std::size_t firstSeparator = charset.FindFirstOf(localName, "\\/");
    if (charset.SameName(localName.substr(0, firstSeparator), cacheFolder)) return true;
    if (firstSeparator != std::string_view::npos) return false;
    static const std::array<std::string, 12> kWorkingFiles = {
        kFileRecordName,
        kRunRecordName,
        kRangeRecordName,
        kPatchEngineLogName,
        kJobLogName,
        std::string(kJobLogName) + kBackupSuffix,
        kErrorLogName,
        kDiagnosticLogName,
        std::string(kDiagnosticLogName) + kBackupSuffix,
        kPatchDiagnosticLogName,
        kVersionListFileName,
        kReplacementBatchName,
    };
    for (const std::string& name : kWorkingFiles) {
        if (charset.SameName(localName, name)) return true;
    }
    return false;
}

}  // namespace

std::optional<PackageLine> ParsePackageLine(std::string_view line) {
    line = Trimmed(line);
    const auto firstTab = line.find('\t');
    if (firstTab == std::string_view::npos) return std::nullopt;
    PackageLine parsed;
    parsed.entryName = std::string(line.substr(0, firstTab));
    const std::string_view rest = line.substr(firstTab + 1);
    const auto secondTab = rest.find('\t');
    parsed.digest = std::string(rest.substr(0, secondTab));
    if (secondTab != std::string_view::npos) {
        const std::string_view sizeField = rest.substr(secondTab + 1);
        const auto size = ParseInteger64(sizeField.substr(0, sizeField.find('\t')));
        if (size) parsed.size = *size;
    }
    return parsed;
}

bool IsDigestText(std::string_view text) {
    if (text.size() != 32) return false;
    for (const char c : text) {
        if (!IsHexDigit(c)) return false;
    }
    return true;
}

bool IsSafeLocalName(std::string_view localName) {
    const AnsiCharset charset = platform::SystemAnsiCharset();
    if (localName.empty() || charset.CharCount(localName) > kMaxLocalNameLength) return false;
    if (!IsContainedRelativePath(std::string(localName))) return false;
    if (IsWorkingFileName(localName, charset)) return false;
    std::size_t start = 0;
    while (true) {
        const auto end = charset.FindFirstOf(localName, "\\/", start);
        const std::string_view component = localName.substr(start, end - start);
        if (component.empty() || IsAlteredByWindows(component) || IsDeviceName(component)) return false;
        for (const char c : component) {
            if (IsForbiddenInNames(c)) return false;
        }
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

}  // namespace vu
