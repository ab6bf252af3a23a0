#include "platform/path_mapping.h"

#include <filesystem>
#include <system_error>

#include "platform/code_page.h"

namespace vu::platform {

// Only separators that are characters of their own: the second byte of a two-byte character
// may be the backslash's byte.
std::string NativePath(const std::string& corePath) {
    return SystemAnsiCharset().Replaced(corePath, '\\', '/');
}

std::string CorePath(const std::string& nativePath) {
    return SystemAnsiCharset().Replaced(nativePath, '/', '\\');
}

std::string PathIdentity(const std::string& corePath) {
    const std::filesystem::path native(NativePath(corePath));
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(native, error);
    return (error ? native : absolute).lexically_normal().string();
}

}  // namespace vu::platform
