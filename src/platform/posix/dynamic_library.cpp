/*
 * Loads shared libraries with dlopen while accepting Windows-style names. A bare "name.dll"
 * becomes "libname.so" and is searched first beside the host executable, then through the loader's
 * own search. A name with a folder is mapped with NativePath and opened as it is. Release and
 * Symbol wrap dlclose and dlsym on the held handle.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <string_view>
#include <utility>

#include "platform/code_page.h"
#include "platform/path_mapping.h"
#include "platform/process.h"
#include "text/ascii.h"

namespace vu::platform {
namespace {

bool HasFolder(const std::string& name) { return name.find_first_of("\\/") != std::string::npos; }

void* Open(const std::string& nativePath) {
    // RTLD_NOW resolves all symbols at load, so a missing one fails here rather than at first
    // call; RTLD_LOCAL keeps the library's symbols out of lookups for libraries loaded later.
    return ::dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

std::string LibraryFileName(const std::string& name) {
    constexpr std::string_view kWindowsSuffix = ".dll";
    // For example "zlib.DLL" becomes "libzlib.so", while ".dll" alone or "lib.so" stays as given.
    if (HasFolder(name) || name.size() <= kWindowsSuffix.size()) return name;
    if (!EndsWithIgnoringAsciiCase(name, kWindowsSuffix)) return name;
    return "lib" + name.substr(0, name.size() - kWindowsSuffix.size()) + ".so";
}

std::optional<DynamicLibrary> DynamicLibrary::Load(const std::string& name) {
    void* handle = nullptr;
    if (HasFolder(name)) {
        handle = Open(NativePath(name));
    } else {
        const std::string fileName = LibraryFileName(name);
        const std::string program = HostExecutablePath();
        // The executable path is searched for its last backslash as characters of the ANSI
        // charset; cut + 1 keeps the backslash in the folder.
        const std::size_t cut = SystemAnsiCharset().FindLastOf(program, "\\");
        const std::string programFolder = cut == std::string::npos ? std::string() : program.substr(0, cut + 1);
        if (!programFolder.empty()) handle = Open(NativePath(programFolder + fileName));
        // As a fallback, the bare file name lets dlopen use its standard search path.
        if (handle == nullptr) handle = Open(fileName);
    }
    if (handle == nullptr) return std::nullopt;
    return DynamicLibrary(handle);
}

void DynamicLibrary::Release() noexcept {
    if (handle_ != nullptr) ::dlclose(std::exchange(handle_, nullptr));
}

void* DynamicLibrary::Symbol(const std::string& name) const {
    return ::dlsym(handle_, name.c_str());
}

}  // namespace vu::platform
