/*
 * Builds an AnsiCharset's lead-byte and trail-byte tables from a code page number, and implements
 * its character-aware text operations. Each method walks the text one character at a time with
 * CharLength, moving on one or two bytes. A byte is therefore examined or changed only when it
 * stands alone as a one-byte character, and the second byte of a two-byte character is stepped
 * over. The tables are filled once in the constructor and the methods read no other state.
 */
#include "text/ansi_charset.h"

#include "text/ascii.h"

namespace vu {
namespace {

// Both ends are inclusive. Every call shown keeps last below 0x100, so the index stays inside the
// 256-entry array.
void Mark(std::array<bool, 256>& bytes, unsigned first, unsigned last) {
    for (unsigned byte = first; byte <= last; ++byte) bytes[byte] = true;
}

}  // namespace

AnsiCharset::AnsiCharset(std::uint32_t codePage) : codePage_(codePage) {
    switch (codePage) {
        case 932:  // Japanese (Shift-JIS)
            Mark(leadBytes_, 0x81, 0x9F);
            Mark(leadBytes_, 0xE0, 0xFC);
            Mark(trailBytes_, 0x40, 0x7E);
            Mark(trailBytes_, 0x80, 0xFC);
            break;
        case 936:  // Simplified Chinese (GBK)
            Mark(leadBytes_, 0x81, 0xFE);
            Mark(trailBytes_, 0x40, 0x7E);
            Mark(trailBytes_, 0x80, 0xFE);
            break;
        case 949:  // Korean
            Mark(leadBytes_, 0x81, 0xFE);
            Mark(trailBytes_, 0x41, 0x5A);
            Mark(trailBytes_, 0x61, 0x7A);
            Mark(trailBytes_, 0x81, 0xFE);
            break;
        case 950:  // Traditional Chinese (Big5)
            Mark(leadBytes_, 0x81, 0xFE);
            Mark(trailBytes_, 0x40, 0x7E);
            Mark(trailBytes_, 0xA1, 0xFE);
            break;
        // Any other code page leaves both tables all false, so CharLength returns 1 everywhere and
        // every method below works byte by byte.
        default:  // single-byte code pages
            break;
    }
}

// Only one-byte characters are lowered, and a lead byte is copied together with its trail. Example
// in 936: a lone 'A' becomes 'a', but an 'A' that follows a lead byte stays as it is.
std::string AnsiCharset::FoldCase(std::string_view text) const {
    std::string folded(text);
    for (std::size_t offset = 0; offset < folded.size();) {
        const std::size_t length = CharLength(folded, offset);
        if (length == 1) folded[offset] = AsciiLower(folded[offset]);
        offset += length;
    }
    return folded;
}

std::size_t AnsiCharset::CharCount(std::string_view text) const {
    std::size_t count = 0;
    // A lead byte at the very end, or one followed by a byte outside the trail table, counts as a
    // one-byte character of its own.
    for (std::size_t offset = 0; offset < text.size(); offset += CharLength(text, offset)) ++count;
    return count;
}

// `from` must start a character: a walk begun on a trail byte would read it as the start of a
// character and could fall out of step.
std::size_t AnsiCharset::FindFirstOf(std::string_view text, std::string_view bytes, std::size_t from) const {
    for (std::size_t offset = from; offset < text.size();) {
        const std::size_t length = CharLength(text, offset);
        if (length == 1 && bytes.find(text[offset]) != std::string_view::npos) return offset;
        offset += length;
    }
    return std::string_view::npos;
}

// Walks the whole text forward and keeps the last match seen, because a trail byte cannot be told
// from a one-byte character by scanning backward.
std::size_t AnsiCharset::FindLastOf(std::string_view text, std::string_view bytes) const {
    std::size_t found = std::string_view::npos;
    for (std::size_t offset = 0; offset < text.size();) {
        const std::size_t length = CharLength(text, offset);
        if (length == 1 && bytes.find(text[offset]) != std::string_view::npos) found = offset;
        offset += length;
    }
    return found;
}

bool AnsiCharset::EndsWith(std::string_view text, char byte) const {
    // A match at the final offset means the last character is that one-byte character; a trail
    // byte equal to `byte` at that offset is not matched.
    return !text.empty() && FindLastOf(text, std::string_view(&byte, 1)) == text.size() - 1;
}

// Swaps only standalone bytes. Replacing '\\' with '/' in 936 leaves whole any two-byte character
// whose second byte is '\\'.
std::string AnsiCharset::Replaced(std::string_view text, char from, char to) const {
    std::string replaced(text);
    for (std::size_t offset = 0; offset < replaced.size();) {
        const std::size_t length = CharLength(replaced, offset);
        if (length == 1 && replaced[offset] == from) replaced[offset] = to;
        offset += length;
    }
    return replaced;
}

}  // namespace vu
