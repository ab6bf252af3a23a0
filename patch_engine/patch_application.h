#pragma once
// Applying a patch file to a source file in place.

#include <cstdint>
#include <string>

#include "patch_limits.h"

namespace vekpatch {

// Decodes the patch against the source into a temporary file beside the source, then renames
// that over the source. Returns VEKPATCH_OK, or a negative VekPatchResult with the source as it
// was and no temporary file left. Paths are in the component's form (backslashes) or the
// system's own.
std::int32_t ApplyPatch(const std::string& source, const std::string& patch,
                        const PatchLimits& limits) noexcept;

// The temporary file ApplyPatch writes for a source.
std::string TemporaryTargetPath(const std::string& source);

}  // namespace vekpatch
