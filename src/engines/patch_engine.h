#pragma once
// The binding of the outside patch engine "vekpatch.dll" ("libvekpatch.so" on Linux), loaded
// on demand from the host executable's folder, called through its one export PatchPkg, and
// unloaded again. The job thread loads, calls and unloads; the component's unload unloads too.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vu {

// The buffers PatchPkg's paths travel in, their closing NUL included: a path of this many
// bytes or more is refused, never cut.
constexpr std::size_t kPatchPathBufferSize = 260;

// PatchPkg's results of its own, beside the engine's: a path did not fit its buffer, or no
// engine was loaded. The engine is not called then. Both are negative: the patch failed.
constexpr std::int32_t kPatchPathTooLong = -1000;
constexpr std::int32_t kPatchEngineNotLoaded = -1001;

// What PatchPkg raises when the engine raised (a crash inside it included): a failed patch.
class PatchEngineFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads the engine from the host executable's folder and finds PatchPkg; a library without it
// is unloaded again. True when PatchPkg can be called.
bool LoadPatchEngine();

// Forgets PatchPkg and frees the library, if one is held.
void UnloadPatchEngine();

bool PatchEngineLoaded();

// Calls the engine's PatchPkg(source, patch), each path copied into a zero-filled buffer of
// kPatchPathBufferSize bytes. A negative result means the patch was not applied.
std::int32_t PatchPkg(const std::string& source, const std::string& patch);

// The error line for a call that kPatchPathTooLong refused, naming the first path too long;
// empty when both paths fit.
std::string PatchPathRefusal(const std::string& source, const std::string& patch);

// The line both callers record after each call:
// "PatchPkg Result:<result>\tsourceFile:<source>\tpatchFile:<patch>".
std::string PatchResultLine(std::int32_t result, const std::string& source, const std::string& patch);

// Appends line + CR LF to workDir + "vekpatch.log" (workDir ends with a backslash), creating
// the file when missing and clearing its read-only attribute first. A link at the log's name,
// or below workDir on its way, is refused. False when the line could not be written.
bool AppendPatchResult(const std::string& workDir, const std::string& line);

}  // namespace vu
