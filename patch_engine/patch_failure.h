#pragma once
// A patch that cannot be applied: raised anywhere inside the engine, turned into PatchPkg's
// result at its top.

#include <cstdint>

#include "vekpatch.h"

namespace vekpatch {

struct PatchFailure {
    std::int32_t result;  // one of the negative VekPatchResult values
};

[[noreturn]] inline void Fail(VekPatchResult result) { throw PatchFailure{result}; }

}  // namespace vekpatch
