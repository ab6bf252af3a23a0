#pragma once
// Byte rules of an ANSI code page that name and path handling need: which bytes open a two-byte
// character, and searches, replacements and case folding that never touch the second byte of
// such a character. In code page 936 a second byte may be 'A'..'Z', '\', '|', '@' or '~': folding
// it would make two different Chinese names equal, and taking it for a separator would split one
// character in two.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vu {

class AnsiCharset {
public:
    explicit AnsiCharset(std::uint32_t codePage);

    std::uint32_t CodePage() const { return codePage_; }
    bool IsLeadByte(char byte) const { return leadBytes_[static_cast<unsigned char>(byte)]; }
    bool IsTrailByte(char byte) const { return trailBytes_[static_cast<unsigned char>(byte)]; }
    // Bytes of the character that starts at `offset`: 2 for a lead byte followed by a valid
    // second byte, else 1.
    std::size_t CharLength(std::string_view text, std::size_t offset) const {
        return IsLeadByte(text[offset]) && offset + 1 < text.size() && IsTrailByte(text[offset + 1]) ? 2 : 1;
    }
    // Number of characters in the text.
    std::size_t CharCount(std::string_view text) const;

    // ASCII letters in lower case; every byte of a two-byte character unchanged.
    std::string FoldCase(std::string_view text) const;
    bool SameName(std::string_view a, std::string_view b) const { return FoldCase(a) == FoldCase(b); }

    // The searches below find single-byte characters only, never a byte inside a two-byte one.
    // Offset of the first of `bytes` at or after `from` (which starts a character); npos if none.
    std::size_t FindFirstOf(std::string_view text, std::string_view bytes, std::size_t from = 0) const;
    // Offset of the last of `bytes`; npos if none.
    std::size_t FindLastOf(std::string_view text, std::string_view bytes) const;
    bool Holds(std::string_view text, char byte) const {
        return FindFirstOf(text, std::string_view(&byte, 1)) != std::string_view::npos;
    }
    // True when the text's last character is `byte`.
    bool EndsWith(std::string_view text, char byte) const;
    // The text with every character `from` replaced by `to`.
    std::string Replaced(std::string_view text, char from, char to) const;

private:
    std::uint32_t codePage_;
    std::array<bool, 256> leadBytes_{};
    std::array<bool, 256> trailBytes_{};
};

}  // namespace vu
