#pragma once
// A fresh folder for one test, removed with everything in it when the test ends. Its path is in
// the core's form (backslash separators, trailing backslash).

#include <map>
#include <string>

namespace vu::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

// Writes bytes to a file, replacing it; reads a whole file ("" when missing).
void WriteFileBytes(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);

// Every name below a folder (relative, backslash separators) with the bytes of its file, or
// "<folder>" for a folder: what a test compares to see that nothing in it changed.
std::map<std::string, std::string> FolderContent(const std::string& folder);

// True when the file system takes a folder of this name (ANSI, core form). Wine stores a
// non-ASCII name only where the Unix locale it follows is installed, which LC_ALL=zh_CN.UTF-8
// need not be: tests of two-byte names on disk skip where it is not.
bool FileSystemStoresName(const std::string& name);

// Folder of the running test program, with its trailing backslash.
std::string ProgramFolder();

}  // namespace vu::test
