#include "support/diagnostic_log.h"

#include <exception>
#include <mutex>

#include "platform/code_page.h"
#include "platform/file.h"
#include "platform/process.h"

namespace vu {
namespace {

// One lock for the whole process: the file is opened without write sharing, so a second
// concurrent opener in this process would otherwise fail.
std::mutex& DiagnosticLogLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

std::string HostExecutableFolder() {
    const std::string path = platform::HostExecutablePath();
    const std::size_t cut = platform::SystemAnsiCharset().FindLastOf(path, "\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void WriteDiagnosticLog(const std::string& text, bool enabled, const std::string& fileName) {
    if (!enabled) return;
    const std::string path = HostExecutableFolder() + (fileName.empty() ? kDiagnosticLogName : fileName);
    const std::string line = text + "\r\n";

    const std::lock_guard guard(DiagnosticLogLock());
    auto file = platform::File::Open(path, platform::FileAccess::Write, platform::FileShare::Read,
                                     platform::FileCreation::OpenAlways);
    file.SeekToEnd();
    file.Write(line.data(), line.size());
    file.Close();
}

void LogSwallowedFailure(std::string_view where) noexcept {
    try {
        std::string reason = "Unknown error.";
        try {
            if (const std::exception_ptr failure = std::current_exception()) std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            reason = error.what();
        } catch (...) {
        }
        WriteDiagnosticLog("[" + std::string(where) + "]" + reason, true);
    } catch (...) {
        // The diagnostic log is the last place a failure can be told.
    }
}

}  // namespace vu
