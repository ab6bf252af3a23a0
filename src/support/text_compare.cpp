/*
 * Compares two texts with only ASCII letters folded. It returns the difference of the first
 * differing folded bytes or, failing that, the length order.
 */
#include "support/text_compare.h"

#include <algorithm>

#include "text/ascii.h"

namespace vu {

int CompareText(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Bytes are compared unsigned. Example: "a" and "B" fold to 65 and 66, giving -1.
        const int difference = static_cast<unsigned char>(AsciiUpper(a[i])) -
                               static_cast<unsigned char>(AsciiUpper(b[i]));
        if (difference != 0) return difference;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace vu
