/*
 * Walks from a root folder down to a path's parent one component at a time with openat and
 * O_NOFOLLOW, so no link below the root is followed. The descriptor it returns is the folder that
 * was checked. Descriptor owns each open descriptor and closes it on reassignment or destruction,
 * so each step's folder replaces and closes the previous one. Paths containing ".." or lying
 * outside root are refused with EINVAL before anything is opened.
 */
#include "platform/posix/folder_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/path_mapping.h"

namespace vu::platform::posix {
namespace {

// O_DIRECTORY makes the open fail on anything but a folder, and O_NOFOLLOW refuses a link as the
// name opened.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string> Components(const std::string& relative) {
    std::vector<std::string> components;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = relative.find('/', start);
        // When end is npos, end - start wraps around and substr takes the rest. Empty and "."
        // components are dropped, so "/a//./b/" gives {"a", "b"}.
        std::string component = relative.substr(start, end - start);
        if (!component.empty() && component != ".") components.push_back(std::move(component));
        if (end == std::string::npos) return components;
        start = end + 1;
    }
}

// Opens the folder `name` inside `parent` without following a link; ELOOP when it is one.
Descriptor OpenFolderIn(const Descriptor& parent, const std::string& name, bool create) {
    Descriptor folder(::openat(parent.Get(), name.c_str(), kFolderFlags));
    if (!folder && errno == ENOENT && create) {
        // EEXIST is tolerated, so that a folder made elsewhere between the failed openat and
        // mkdirat is still opened.
        if (::mkdirat(parent.Get(), name.c_str(), 0755) != 0 && errno != EEXIST) return folder;
        folder = Descriptor(::openat(parent.Get(), name.c_str(), kFolderFlags));
    }
    // A link opened with O_DIRECTORY | O_NOFOLLOW fails as "not a folder": say what it is.
    if (!folder && errno == ENOTDIR && IsLinkIn(parent, name)) errno = ELOOP;
    return folder;
}

}  // namespace

// The self check keeps a move into itself from closing its own descriptor.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<ParentFolder> OpenParentBelow(const std::string& root, const std::string& path,
                                            bool createFolders) {
    const std::string nativeRoot = NativePath(root);
    const std::string nativePath = NativePath(path);
    // path must begin with root's native form byte for byte; otherwise the call fails with EINVAL.
    if (nativePath.compare(0, nativeRoot.size(), nativeRoot) != 0) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::vector<std::string> components = Components(nativePath.substr(nativeRoot.size()));
    for (const std::string& component : components) {
        // ".." is refused anywhere below root, since stepping up could leave the checked folders.
        if (component == "..") {
            errno = EINVAL;
            return std::nullopt;
        }
    }
    // The root itself is trusted, wherever its own path leads.
    Descriptor folder(::open(nativeRoot.empty() ? "." : nativeRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // When root cannot be opened, open's errno is left for the caller.
    if (!folder) return std::nullopt;
    std::string leaf;
    if (!components.empty()) {
        // The last component is not opened, because callers act on it through the parent
        // descriptor. With no components the leaf is empty and root itself is the folder.
        leaf = std::move(components.back());
        components.pop_back();
    }
    for (const std::string& component : components) {
        // Move assignment closes the previous folder's descriptor as soon as the next one is open.
        folder = OpenFolderIn(folder, component, createFolders);
        if (!folder) return std::nullopt;
    }
    return ParentFolder{std::move(folder), std::move(leaf)};
}

bool IsLinkIn(const Descriptor& folder, const std::string& name) {
    struct stat own {};
    // AT_SYMLINK_NOFOLLOW inspects the entry itself, and a missing entry counts as not a link.
    return ::fstatat(folder.Get(), name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

}  // namespace vu::platform::posix
