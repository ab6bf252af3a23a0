// Integers read from server lists and records. Beyond "no crash": a value read is the one the
// standard library reads from the same decimal text, reads back from its decimal and hexadecimal
// forms, and the 32-bit reader agrees with the 64-bit one.

#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "support/integer_text.h"

namespace {

using vu::fuzz::Require;

// The text after leading spaces and a sign, and whether the sign was '-'.
std::string_view Unsigned(std::string_view text, bool& negative) {
    const std::size_t start = text.find_first_not_of(' ');
    text = start == std::string_view::npos ? std::string_view() : text.substr(start);
    negative = text.starts_with('-');
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    return text;
}

bool IsDecimal(std::string_view digits) {
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
}

// What std::from_chars reads from decimal text: none when it is not all digits or out of range.
template <typename Integer>
std::optional<Integer> StandardDecimal(std::string_view text) {
    bool negative = false;
    const std::string_view digits = Unsigned(text, negative);
    if (!IsDecimal(digits)) return std::nullopt;
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    Integer value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

std::string HexForm(std::uint64_t bits) {
    char text[24];
    std::snprintf(text, sizeof text, "$%" PRIX64, bits);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int64_t> wide = vu::ParseInteger64(text);
    const std::optional<std::int32_t> narrow = vu::ParseInteger32(text);

    bool negative = false;
    const std::string_view digits = Unsigned(text, negative);
    if (wide || narrow) {
        Require(!digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF$xX") == std::string_view::npos,
                "nothing but spaces, a sign and one number is read");
    }
    if (IsDecimal(digits)) {
        Require(wide == StandardDecimal<std::int64_t>(text), "a decimal 64-bit value is the standard library's");
        Require(narrow == StandardDecimal<std::int32_t>(text), "a decimal 32-bit value is the standard library's");
    }
    if (narrow) {
        Require(wide && static_cast<std::int32_t>(static_cast<std::uint64_t>(*wide)) == *narrow,
                "the 32-bit reader agrees with the 64-bit one");
        Require(vu::ParseInteger32(std::to_string(*narrow)) == narrow, "a 32-bit value reads back from its decimal form");
        Require(vu::ParseInteger32(HexForm(static_cast<std::uint32_t>(*narrow))) == narrow,
                "a 32-bit value reads back from its hexadecimal form");
    }
    if (wide) {
        Require(vu::ParseInteger64(std::to_string(*wide)) == wide, "a 64-bit value reads back from its decimal form");
        Require(vu::ParseInteger64(HexForm(static_cast<std::uint64_t>(*wide))) == wide,
                "a 64-bit value reads back from its hexadecimal form");
    }
    return 0;
}
