// The engine's export.

#include <cstdint>

#include "patch_application.h"
#include "vekpatch.h"

extern "C" std::int32_t VEKPATCH_CALL PatchPkg(const char* source, const char* patch) {
    // Null and empty paths are refused before any file is touched; the engine runs with its
    // default caps.
    if (source == nullptr || patch == nullptr || *source == '\0' || *patch == '\0')
        return VEKPATCH_BAD_ARGUMENTS;
    return vekpatch::ApplyPatch(source, patch, vekpatch::PatchLimits{});
}
