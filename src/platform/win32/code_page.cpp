/*
 * Converts between the system's ANSI code page and UTF-8 by way of UTF-16, calling each API twice:
 * once for the length, then to fill a buffer of that length.
 */
#include "platform/code_page.h"

#include <windows.h>

#include <vector>

namespace vu::platform {

std::uint32_t AnsiCodePage() { return GetACP(); }

std::string AnsiToUtf8(const std::string& ansi) {
    // The API reports a zero-length input as a failure, so empty text returns early.
    if (ansi.empty()) return {};
    const int size = static_cast<int>(ansi.size());
    // The length is given explicitly, so no terminating NUL is counted and embedded NUL bytes are
    // converted too.
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), wideLength);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) {
    if (utf8.empty()) return std::string();
    const int size = static_cast<int>(utf8.size());
    // MB_ERR_INVALID_CHARS makes malformed UTF-8 fail, which returns none, instead of being
    // replaced.
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (wideLength <= 0) return std::nullopt;
    std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), wideLength);
    BOOL usedDefault = FALSE;
    // WC_NO_BEST_FIT_CHARS with usedDefault makes any character without an exact equivalent in the
    // code page give none rather than a look-alike or default character.
    const int ansiLength = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                               nullptr, 0, nullptr, &usedDefault);
    if (ansiLength <= 0 || usedDefault) return std::nullopt;
    std::string ansi(static_cast<std::size_t>(ansiLength), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), ansiLength,
                        nullptr, &usedDefault);
    // Checked again on the real conversion, which sets the flag anew.
    if (usedDefault) return std::nullopt;
    return ansi;
}

}  // namespace vu::platform
