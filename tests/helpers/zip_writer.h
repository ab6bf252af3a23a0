#pragma once
// Small ZIP archives written by the tests themselves: stored entries with the names and bytes a
// case needs, so that a test shows its archive beside what it expects of it.

#include <string>
#include <vector>

namespace vu::test {

struct ZipItem {
    std::string name;  // as stored: "/" between folders, a folder ending in "/"
    std::string bytes;
};

// Writes a ZIP archive of stored (uncompressed) entries in the given order.
void WriteStoredZip(const std::string& path, const std::vector<ZipItem>& items);

}  // namespace vu::test
