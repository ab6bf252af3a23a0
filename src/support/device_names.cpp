#include "support/device_names.h"

#include <array>
#include <string>

#include "platform/code_page.h"
#include "support/text_compare.h"

namespace vu {
namespace {

// The component without what Windows ignores for device names: an extension and trailing
// blanks.
std::string_view DeviceStem(std::string_view component) {
    component = component.substr(0, component.find('.'));
    while (!component.empty() && component.back() == ' ') component.remove_suffix(1);
    return component;
}

// The port's number after COM or LPT: a digit 1 to 9, or a superscript 1, 2 or 3 (U+00B9,
// U+00B2, U+00B3), which Windows takes for the same ports. Which bytes are superscripts depends
// on the ANSI code page (0xB9, 0xB2, 0xB3 in code page 1252, none in code page 936), so the
// suffix is read as the system reads it: converted to Unicode.
bool IsPortNumber(std::string_view suffix) {
    if (suffix.empty()) return false;
    if (static_cast<unsigned char>(suffix[0]) < 0x80) {
        return suffix.size() == 1 && suffix[0] >= '1' && suffix[0] <= '9';
    }
    const std::string unicode = platform::AnsiToUtf8(std::string(suffix));
    return unicode == "\xC2\xB9" || unicode == "\xC2\xB2" || unicode == "\xC2\xB3";
}

}  // namespace

bool IsDeviceName(std::string_view component) {
    static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL",
                                                                "CONIN$", "CONOUT$"};
    const std::string_view stem = DeviceStem(component);
    for (const auto name : kNames) {
        if (CompareText(stem, name) == 0) return true;
    }
    if (stem.size() < 4) return false;
    const std::string_view prefix = stem.substr(0, 3);
    return (CompareText(prefix, "COM") == 0 || CompareText(prefix, "LPT") == 0) &&
           IsPortNumber(stem.substr(3));
}

}  // namespace vu
