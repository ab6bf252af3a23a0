// The parts of File that are the same on every system.
#include "platform/file.h"

#include <utility>

#include "platform/system_error.h"

namespace vu::platform {

// Wraps TryOpen and turns a failure into a SystemError that carries the OS code and the path.
File File::Open(const std::string& path, FileAccess access, FileShare share, FileCreation creation) {
    std::uint32_t error = 0;
    auto file = TryOpen(path, access, share, creation, error);
    if (!file) throw SystemError(error, "Cannot open file " + path);
    return std::move(*file);
}

// Like Open, with the link checks below root; a failure raises SystemError with the OS code and
// the path.
File File::OpenBelow(const std::string& root, const std::string& path, FileAccess access,
                     FileShare share, FileCreation creation) {
    std::uint32_t error = 0;
    auto file = TryOpenBelow(root, path, access, share, creation, error);
    if (!file) throw SystemError(error, "Cannot open file " + path);
    return std::move(*file);
}

// The source is left holding handle -1, so that it no longer owns the moved handle.
File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    // Self-move guard: without it, Release would close the handle that is about to be kept.
    if (this != &other) {
        Release();
        handle_ = std::exchange(other.handle_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() { Release(); }

}  // namespace vu::platform
