/*
 * Converts text between UTF-8 and the Windows-style ANSI code page that the current locale maps
 * to, using iconv. AnsiCodePage picks a code page number from the locale environment variables.
 * Each conversion opens its own iconv converter named "CP" plus that number. Converter closes the
 * iconv handle when it leaves scope, so the handle is released on every return path.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <cerrno>

#include <cstdlib>
#include <string_view>

namespace vu::platform {
namespace {

// Follows the POSIX precedence: the first of LC_ALL, LC_CTYPE and LANG that is set and non-empty
// wins, and none gives "C".
std::string_view LocaleName() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

struct Converter {
    iconv_t handle;
    Converter(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~Converter() {
        // iconv_open returns (iconv_t)-1 on failure, and that value must not be passed to
        // iconv_close.
        if (handle != reinterpret_cast<iconv_t>(-1)) iconv_close(handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

}  // namespace

// Matched by prefix of the locale name: "zh_TW.UTF-8" gives 950 because the zh_TW and zh_HK checks
// come before the plain zh one. Anything unmatched, including "C", gives 1252.
std::uint32_t AnsiCodePage() {
    const std::string_view locale = LocaleName();
    if (locale.starts_with("zh_TW") || locale.starts_with("zh_HK")) return 950;
    if (locale.starts_with("zh")) return 936;
    if (locale.starts_with("ja")) return 932;
    if (locale.starts_with("ko")) return 949;
    return 1252;
}

std::string AnsiToUtf8(const std::string& ansi) {
    const std::string codePage = "CP" + std::to_string(AnsiCodePage());
    Converter converter("UTF-8", codePage.c_str());
    // Without a converter the text is returned unchanged rather than failing.
    if (converter.handle == reinterpret_cast<iconv_t>(-1)) return ansi;
    std::string utf8;
    char buffer[1024];
    char* in = const_cast<char*>(ansi.data());
    std::size_t inLeft = ansi.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv advances in and out; E2BIG only means the 1024-byte buffer filled, so the loop
        // appends it and goes on.
        const std::size_t result = iconv(converter.handle, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<std::size_t>(out - buffer));
        // On any other error, such as an invalid or incomplete sequence, one input byte is
        // replaced by U+FFFD and skipped, and conversion resumes after it.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            utf8 += "\xEF\xBF\xBD";  // a byte that does not convert
            ++in;
            --inLeft;
        }
    }
    return utf8;
}

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) {
    const std::string codePage = "CP" + std::to_string(AnsiCodePage());
    Converter converter(codePage.c_str(), "UTF-8");
    if (converter.handle == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string ansi;
    char buffer[1024];
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(converter.handle, &in, &inLeft, &out, &outLeft);
        ansi.append(buffer, static_cast<std::size_t>(out - buffer));
        // Unlike AnsiToUtf8, any character the code page cannot hold makes the whole conversion
        // fail.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) return std::nullopt;
    }
    return ansi;
}

}  // namespace vu::platform
