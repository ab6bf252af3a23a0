#pragma once
// What the fuzz targets share: a property check that ends the run when the property fails, so
// that libFuzzer reports it as a crash and saves the input.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace vu::fuzz {

inline void Require(bool holds, std::string_view property) {
    if (holds) return;
    std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(property.size()), property.data());
    std::abort();
}

}  // namespace vu::fuzz
