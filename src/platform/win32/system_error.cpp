/*
 * Turns system error codes into messages and exceptions: SystemError puts the caller's context
 * before the text ErrorText gets from the system, and OsErrorCode maps the platform-neutral
 * OsError values to this system's codes.
 */
#include "platform/system_error.h"

#include <windows.h>

namespace vu::platform {
namespace {

// ERROR_STOPPED_ON_SYMLINK, which MinGW's headers lack.
constexpr DWORD kStoppedOnLink = 681;

}  // namespace

SystemError::SystemError(std::uint32_t code, const std::string& context)
    : std::runtime_error(context + ": " + ErrorText(code)), code_(code) {}

std::uint32_t LastErrorCode() noexcept { return GetLastError(); }

std::string ErrorText(std::uint32_t code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // When the system has no text for the code, the code itself is shown as a number after "system
    // error".
    std::string result = length != 0 ? std::string(text, length) : "system error " + std::to_string(code);
    if (text != nullptr) LocalFree(text);
    // System messages end with CR LF, which would otherwise sit inside the exception's message.
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
        result.pop_back();
    return result;
}

void ThrowLastError(const std::string& context) { throw SystemError(GetLastError(), context); }

std::uint32_t OsErrorCode(OsError error) noexcept {
    switch (error) {
        case OsError::InvalidParameter: return ERROR_INVALID_PARAMETER;
        case OsError::AccessDenied: return ERROR_ACCESS_DENIED;
        case OsError::FileTooLarge: return ERROR_FILE_TOO_LARGE;
        case OsError::LinkOnPath: return kStoppedOnLink;
    }
    // Reached only for a value outside the enumeration.
    return ERROR_INVALID_PARAMETER;
}

}  // namespace vu::platform
