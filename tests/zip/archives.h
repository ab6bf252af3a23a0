#pragma once
// The archives zip/make_archives.py writes for this suite, and the contents it puts in them.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "helpers/environment_path.h"
#include "platform/file.h"

namespace vu::test {

// Path of one archive of the set (VU_ZIP_ARCHIVES names its folder).
inline std::string ArchivePath(const std::string& name) {
    const std::string folder = PathFromEnvironment("VU_ZIP_ARCHIVES");
    EXPECT_FALSE(folder.empty()) << "VU_ZIP_ARCHIVES is not set: run the suite through ctest";
    return folder + "\\" + name;
}

// The same bytes as pattern_bytes() of the script: byte i is (i * 7 + i / 251) mod 256.
inline std::string PatternBytes(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// The whole content of a file through the platform's file layer, which takes ANSI names as they
// are (the standard streams may convert them); "<missing>" when it cannot be opened.
inline std::string ReadWholeFile(const std::string& path) {
    std::uint32_t error = 0;
    auto file = platform::File::TryOpen(path, platform::FileAccess::Read, platform::FileShare::Read,
                                        platform::FileCreation::OpenExisting, error);
    if (!file) return "<missing>";
    std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t got = file->Read(bytes.data() + done, bytes.size() - done);
        if (got == 0) break;
        done += got;
    }
    return bytes.substr(0, done);
}

}  // namespace vu::test
