#include "support/device_names.h"

#include <array>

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

}  // namespace

bool IsDeviceName(std::string_view component) {
    static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL",
                                                                "CONIN$", "CONOUT$"};
    const std::string_view stem = DeviceStem(component);
    for (const auto name : kNames) {
        if (CompareText(stem, name) == 0) return true;
    }
    if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
    const std::string_view prefix = stem.substr(0, 3);
    return CompareText(prefix, "COM") == 0 || CompareText(prefix, "LPT") == 0;
}

}  // namespace vu
