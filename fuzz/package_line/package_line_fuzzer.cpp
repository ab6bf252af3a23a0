// Package list lines from a hostile server: the line parser, the digest check and the name
// check. Beyond "no crash": the parsed fields read back the same from a line rebuilt from them,
// and no name that leaves the working folder or names a device is ever accepted.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "job/file_info.h"
#include "job/package_line.h"

namespace {

using vu::fuzz::Require;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EqualsUpper(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(),
                      [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

// A component Windows opens as a device: the reserved names with any extension and blanks
// before it.
bool NamesDevice(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const auto name : kNames) {
        if (EqualsUpper(stem, name)) return true;
    }
    return stem.size() == 4 && stem[3] >= '1' && stem[3] <= '9' &&
           (EqualsUpper(stem.substr(0, 3), "COM") || EqualsUpper(stem.substr(0, 3), "LPT"));
}

// Every accepted name stays inside the folder it is joined to, whichever separator Windows
// reads in it.
void CheckAcceptedName(std::string_view name) {
    if (!vu::IsSafeLocalName(name)) return;
    Require(!name.empty(), "an accepted name is not empty");
    Require(!IsSeparator(name.front()), "an accepted name does not start at a root");
    Require(name.find(':') == std::string_view::npos, "an accepted name holds no drive or stream colon");
    Require(std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; }),
            "an accepted name holds no control character");
    std::size_t start = 0;
    while (true) {
        const auto end = std::find_if(name.begin() + static_cast<std::ptrdiff_t>(start), name.end(), IsSeparator);
        const std::string_view component = name.substr(start, static_cast<std::size_t>(end - name.begin()) - start);
        Require(!component.empty(), "an accepted name has no empty component");
        Require(component.find_first_not_of(". ") != std::string_view::npos,
                "an accepted name has no component of dots and spaces (\"..\")");
        Require(!NamesDevice(component), "an accepted name has no device component");
        if (end == name.end()) return;
        start = static_cast<std::size_t>(end - name.begin()) + 1;
    }
}

void CheckParsedLine(std::string_view line) {
    const auto parsed = vu::ParsePackageLine(line);
    if (!parsed) return;
    Require(!parsed->entryName.empty() && static_cast<unsigned char>(parsed->entryName.front()) > ' ',
            "a parsed name is not empty and starts after the trimmed blanks");
    Require(parsed->entryName.find('\t') == std::string::npos && parsed->digest.find('\t') == std::string::npos,
            "the name and digest fields hold no TAB");

    // The fields rebuilt into a line read back as they were.
    const std::string rebuilt = parsed->entryName + '\t' + parsed->digest + '\t' + std::to_string(parsed->size);
    const auto again = vu::ParsePackageLine(rebuilt);
    Require(again && again->entryName == parsed->entryName && again->digest == parsed->digest &&
                again->size == parsed->size,
            "a line rebuilt from the parsed fields reads back the same");

    const bool hex = parsed->digest.size() == 32 &&
                     std::all_of(parsed->digest.begin(), parsed->digest.end(),
                                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    Require(vu::IsDigestText(parsed->digest) == hex, "a digest is accepted exactly when it is 32 hex digits");

    CheckAcceptedName(vu::LocalNameOf(parsed->entryName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    CheckParsedLine(input);
    // The whole input as a local name as well, so that the name check meets every byte, the
    // markers that LocalNameOf removes included.
    CheckAcceptedName(input);
    return 0;
}
