#include "context/options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "context/work_paths.h"
#include "platform/code_page.h"
#include "platform/locale_format.h"
#include "text/ascii.h"

namespace vu {
namespace {

bool SameKey(std::string_view name, std::string_view key) { return EqualsIgnoringAsciiCase(name, key); }

// A decimal integer after optional spaces and sign; anything else, or a value outside 32 bits,
// is -1.
std::int32_t ParseSpeed(std::string_view text) {
    while (text.starts_with(' ')) text.remove_prefix(1);
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
    return value;
}

// At least one digit before the locale's decimal separator and exactly two after it, rounded.
std::string FormatSpeed(double speed) {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, speed, std::chars_format::fixed, 2);
    std::string text = error == std::errc() ? std::string(buffer, end) : std::string("0.00");
    const std::size_t point = text.find('.');
    if (point != std::string::npos) text.replace(point, 1, platform::DecimalSeparator());
    return text;
}

// A text of this length, with its NUL.
bool FitsOptionBuffer(std::size_t length) { return length < kOptionBufferSize; }

}  // namespace

void SetOption(const std::string& name, const std::string& value) {
    if (SameKey(name, "LimitSpeed")) {
        const std::int32_t limit = ParseSpeed(value);
        if (limit > 0) LimitSpeed.store(limit);
    } else if (SameKey(name, "DownloadPath")) {
        // Stored with one trailing backslash.
        const std::size_t stored = value.size() + (platform::SystemAnsiCharset().EndsWith(value, '\\') ? 0 : 1);
        if (FitsOptionBuffer(stored)) SetBaseWorkDir(value);
    }
}

std::optional<std::string> GetOption(const std::string& name) {
    if (SameKey(name, "LimitSpeed")) return std::to_string(LimitSpeed.load());
    if (SameKey(name, "DownloadPath")) {
        std::string folder = WorkDir();
        return FitsOptionBuffer(folder.size()) ? folder : std::string();
    }
    if (SameKey(name, "CurrentSpeed")) return FormatSpeed(CurrentSpeed.load());
    return std::nullopt;
}

}  // namespace vu
