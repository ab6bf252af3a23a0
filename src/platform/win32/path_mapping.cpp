/*
 * Maps paths between the program's form and the system's, here the same text, and builds a key for
 * comparing paths: ANSI text is widened, made absolute where possible, upper-cased and turned into
 * UTF-8, so spellings that differ by case or relativity match.
 */
#include "platform/path_mapping.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace vu::platform {

std::string NativePath(const std::string& corePath) { return corePath; }
std::string CorePath(const std::string& nativePath) { return nativePath; }

std::string PathIdentity(const std::string& corePath) {
    std::wstring wide = win32::WideFromAnsi(corePath);
    // With no buffer the call returns the size needed, terminator included.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length != 0) {
        std::wstring full(length, L'\0');
        const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
        // Success returns the length without the terminator, so it is below length; on any other
        // result the unexpanded path is kept.
        if (written != 0 && written < length) {
            full.resize(written);
            wide = std::move(full);
        }
    }
    if (!wide.empty()) CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    // Wide characters as UTF-8: only used as a key, so any lossless form serves.
    const int size = static_cast<int>(wide.size());
    const int keyLength = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string key(static_cast<std::size_t>(keyLength), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, key.data(), static_cast<int>(key.size()), nullptr, nullptr);
    return key;
}

}  // namespace vu::platform
