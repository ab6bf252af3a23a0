#pragma once
// The walk from a trusted folder down to a path below it, one folder at a time through open
// descriptors that never follow a link, so that what the caller then does at the last component
// happens in the folder that was checked, even if the names are swapped meanwhile.

#include <optional>
#include <string>
#include <utility>

namespace vu::platform::posix {

// An open descriptor, closed when the object goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) noexcept : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int Get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    int fd_;
};

// The folder that holds a path's last component, and that component (empty for root itself).
struct ParentFolder {
    Descriptor folder;
    std::string leaf;
};

// Opens the folder holding `path` (a core path beginning with `root`). A link on the way fails
// with ELOOP, a ".." or a path outside root with EINVAL; with createFolders, missing folders on
// the way are made. None on failure, with errno set.
std::optional<ParentFolder> OpenParentBelow(const std::string& root, const std::string& path,
                                            bool createFolders);

// True when the entry `name` of the open folder is a symbolic link.
bool IsLinkIn(const Descriptor& folder, const std::string& name);

}  // namespace vu::platform::posix
