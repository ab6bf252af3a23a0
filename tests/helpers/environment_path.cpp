/*
 * Reads test paths from environment variables and, in Windows builds, maps Unix paths onto Wine's
 * Z: drive.
 */
#include "helpers/environment_path.h"

#include <cstdlib>

namespace vu::test {

std::string PathFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return {};
    std::string path = value;
#ifdef _WIN32
    // "/tmp/x" becomes "Z:\tmp\x", and a path that does not start with '/' is left as it is.
    if (path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
#endif
    return path;
}

}  // namespace vu::test
