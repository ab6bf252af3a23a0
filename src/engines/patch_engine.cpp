/*
 * Binds the outside patch engine at run time and calls it under one mutex. LoadPatchEngine and
 * UnloadPatchEngine set and clear the library and its PatchPkg pointer together. PatchPkg copies
 * both paths into fixed buffers, checks the pointer and calls through it under the same lock, so
 * an unload waits for a running patch. The remaining helpers format a result line and append it to
 * a log in the job's working folder.
 */
#include "engines/patch_engine.h"

#include <array>
#include <cstring>
#include <mutex>
#include <optional>

#include "RaVuviraZut.h"
#include "platform/dynamic_library.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/guarded_call.h"
#include "platform/process.h"
#include "platform/system_error.h"

namespace vu {
namespace {

constexpr char kEngineLibrary[] = "vekpatch.dll";
constexpr char kPatchResultLog[] = "vekpatch.log";

// Windows standard calling convention: the callee removes the arguments.
using PatchPkgProc = std::int32_t(VU_CALL*)(const char* source, const char* patch);
using PathBuffer = std::array<char, kPatchPathBufferSize>;

// patchPkg is non-null only while library holds the module it was found in.
struct Binding {
    std::optional<platform::DynamicLibrary> library;
    PatchPkgProc patchPkg = nullptr;
};

// Held across a call too, so that an unload never frees the engine under a running patch.
std::mutex bindingLock;
Binding binding;

// Strictly less, to leave room for the NUL: 259 bytes fit, 260 do not.
bool FitsBuffer(const std::string& path) { return path.size() < kPatchPathBufferSize; }

PathBuffer ToBuffer(const std::string& path) {
    // Zero-filled, so the byte after the copied path is the NUL.
    PathBuffer buffer{};
    std::memcpy(buffer.data(), path.data(), path.size());
    return buffer;
}

std::string HostFolder() {
    const std::string host = platform::HostExecutablePath();
    // With no backslash, npos + 1 wraps to 0 and the folder is empty.
    return host.substr(0, host.find_last_of('\\') + 1);
}

}  // namespace

bool LoadPatchEngine() {
    const std::lock_guard lock(bindingLock);
    // Cleared first, so a failed load leaves no pointer into a library that has been replaced.
    binding.patchPkg = nullptr;
    binding.library = platform::DynamicLibrary::Load(HostFolder() + platform::LibraryFileName(kEngineLibrary));
    if (binding.library) {
        binding.patchPkg = reinterpret_cast<PatchPkgProc>(binding.library->Symbol("PatchPkg"));
        if (binding.patchPkg == nullptr) binding.library.reset();
    }
    return binding.patchPkg != nullptr;
}

void UnloadPatchEngine() {
    const std::lock_guard lock(bindingLock);
    binding.patchPkg = nullptr;
    binding.library.reset();
}

bool PatchEngineLoaded() {
    const std::lock_guard lock(bindingLock);
    return binding.patchPkg != nullptr;
}

std::int32_t PatchPkg(const std::string& source, const std::string& patch) {
    if (!FitsBuffer(source) || !FitsBuffer(patch)) return kPatchPathTooLong;
    const PathBuffer sourceBuffer = ToBuffer(source);
    // The buffers are built before locking, which keeps the locked section short.
    const PathBuffer patchBuffer = ToBuffer(patch);
    const std::lock_guard lock(bindingLock);
    if (binding.patchPkg == nullptr) return kPatchEngineNotLoaded;
    std::int32_t result = 0;
    // CallGuarded reports false when the call raised, a crash included. That case becomes
    // PatchEngineFault.
    const bool returned = platform::CallGuarded(
        [&] { result = binding.patchPkg(sourceBuffer.data(), patchBuffer.data()); });
    if (!returned) throw PatchEngineFault("PatchPkg raised an exception");
    return result;
}

std::string PatchPathRefusal(const std::string& source, const std::string& patch) {
    // Example: a 300-byte source gives "PatchPkg path too long (300 bytes, at most 259): "
    // followed by the source.
    const std::string& path = FitsBuffer(source) ? patch : source;
    if (FitsBuffer(path)) return {};
    return "PatchPkg path too long (" + std::to_string(path.size()) + " bytes, at most " +
           std::to_string(kPatchPathBufferSize - 1) + "): " + path;
}

std::string PatchResultLine(std::int32_t result, const std::string& source, const std::string& patch) {
    return "PatchPkg Result:" + std::to_string(result) + "\tsourceFile:" + source + "\tpatchFile:" + patch;
}

bool AppendPatchResult(const std::string& workDir, const std::string& line) {
    const std::string path = workDir + kPatchResultLog;
    const auto attributes = platform::ReadAttributes(path);
    // The read-only attribute is cleared only on a file that is not a link.
    if (attributes && (*attributes & platform::kAttributeLink) == 0 &&
        (*attributes & platform::kAttributeReadOnly) != 0)
        platform::WriteAttributes(path, *attributes & ~platform::kAttributeReadOnly);
    std::uint32_t error = 0;
    auto file = platform::File::TryOpenBelow(workDir, path, platform::FileAccess::ReadWrite,
                                             platform::FileShare::Read, platform::FileCreation::OpenAlways,
                                             error);
    if (!file) return false;
    try {
        // Seeks to the end, so each line lands after the earlier ones.
        file->SeekToEnd();
        const std::string text = line + "\r\n";
        file->Write(text.data(), text.size());
        file->Close();
        return true;
    } catch (const platform::SystemError&) {
        return false;
    }
}

}  // namespace vu
