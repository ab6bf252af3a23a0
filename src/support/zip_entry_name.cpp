/*
 * Turns a stored entry name into the folder and file components it names below a destination, or
 * refuses it. Rooted names, reserved characters, components of only dots and spaces, a trailing
 * dot or space, and device names each give no result.
 */
#include "support/zip_entry_name.h"

#include <string_view>

#include "platform/code_page.h"
#include "support/device_names.h"

namespace vu {
namespace {

bool IsReservedCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*:").find(c) != std::string_view::npos;
}

bool IsSafeComponent(std::string_view component) {
    if (component.find_first_not_of(". ") == std::string_view::npos) return false;  // "..", "...", ". ."
    // Reached only with a non-empty component, so back() is valid.
    if (component.back() == '.' || component.back() == ' ') return false;
    return !IsDeviceName(component);
}

}  // namespace

std::optional<std::vector<std::string>> ContainedEntryPath(const std::string& name) {
    if (name.empty() || name.front() == '\\') return std::nullopt;
    const AnsiCharset charset = platform::SystemAnsiCharset();
    std::vector<std::string> components;
    std::size_t start = 0;
    // Steps by whole characters of the ANSI charset, so a backslash byte inside a double-byte
    // character is neither a separator nor tested.
    for (std::size_t at = 0; at <= name.size();) {
        if (at == name.size() || name[at] == '\\') {
            const std::string_view component(name.data() + start, at - start);
            if (!component.empty() && component != ".") {
                if (!IsSafeComponent(component)) return std::nullopt;
                components.emplace_back(component);
            }
            start = ++at;
            continue;
        }
        const std::size_t length = charset.CharLength(name, at);
        if (length == 1 && IsReservedCharacter(name[at])) return std::nullopt;
        at += length;
    }
    // A name of only separators and "." components, such as ".\", names nothing and is refused.
    if (components.empty()) return std::nullopt;
    return components;
}

}  // namespace vu
