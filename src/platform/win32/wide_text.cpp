/*
 * Widens ANSI text for the system's wide functions.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace vu::platform::win32 {

std::wstring WideFromAnsi(const std::string& ansi) {
    if (ansi.empty()) return {};
    const int size = static_cast<int>(ansi.size());
    // The first call only measures; empty input returns early because a zero size would make it
    // fail.
    const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

}  // namespace vu::platform::win32
