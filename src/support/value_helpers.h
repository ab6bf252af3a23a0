#pragma once
// Choosing between values.

#include <cstdint>

namespace vu {

// valueIfTrue when flag is set, otherwise valueIfFalse.
std::int32_t SelectValue(bool flag, std::int32_t valueIfTrue, std::int32_t valueIfFalse);

}  // namespace vu
