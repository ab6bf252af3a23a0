/*
 * Makes a symbolic link after mapping both core paths to native ones; isFolder is unused because
 * symlink() serves files and folders alike.
 */
#include "helpers/links.h"

#include <unistd.h>

#include "platform/path_mapping.h"

namespace vu::test {

std::string MakeLink(const std::string& link, const std::string& target, bool /*isFolder*/) {
    const std::string nativeTarget = platform::NativePath(target);
    const std::string nativeLink = platform::NativePath(link);
    return ::symlink(nativeTarget.c_str(), nativeLink.c_str()) == 0 ? "symbolic link" : "";
}

}  // namespace vu::test
