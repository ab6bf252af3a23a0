/*
 * Picks one of two 32-bit values by a flag.
 */
#include "support/value_helpers.h"

namespace vu {

std::int32_t SelectValue(bool flag, std::int32_t valueIfTrue, std::int32_t valueIfFalse) {
    return flag ? valueIfTrue : valueIfFalse;
}

}  // namespace vu
