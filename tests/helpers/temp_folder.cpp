/*
 * Gives each test its own folder under the system temp directory, along with file helpers that
 * take core paths and map them to native ones through platform::NativePath. The destructor sets
 * the attributes of every entry that is not a link to 0, then removes the tree, ignoring errors.
 */
#include "helpers/temp_folder.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/file_system.h"
#include "platform/path_mapping.h"
#include "platform/process.h"

namespace vu::test {
namespace {

std::filesystem::path NativeOf(const std::string& corePath) {
    return std::filesystem::path(platform::NativePath(corePath));
}

void MakeWritableTree(const std::filesystem::path& root) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Links are skipped so that writing attributes cannot reach their targets outside the
        // folder.
        if (!it->is_symlink()) platform::WriteAttributes(platform::CorePath(it->path().string()), 0);
    }
}

}  // namespace

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The clock stamp separates runs, and the counter separates two folders made in the same tick.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const auto native = std::filesystem::temp_directory_path() /
                        ("vu-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(native);
    path_ = platform::CorePath(native.string()) + "\\";
}

TempFolder::~TempFolder() {
    const auto native = NativeOf(path_);
    MakeWritableTree(native);
    std::error_code error;
    // The error_code overload keeps the destructor from throwing when something cannot be removed.
    std::filesystem::remove_all(native, error);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(NativeOf(path), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(NativeOf(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::map<std::string, std::string> FolderContent(const std::string& folder) {
    std::map<std::string, std::string> content;
    const std::function<void(const std::string&)> visit = [&](const std::string& relative) {
        const auto entries = platform::ListFolder(folder + relative);
        if (!entries) return;
        for (const auto& entry : *entries) {
            const std::string name = relative + entry.name;
            const bool isFolder = (entry.attributes & platform::kAttributeFolder) != 0;
            // Example: a folder a holding b.txt gives {"a": "<folder>", "a\\b.txt": its bytes}. A
            // folder that cannot be listed adds nothing.
            content[name] = isFolder ? "<folder>" : ReadFileBytes(folder + name);
            if (isFolder) visit(name + "\\");
        }
    };
    visit("");
    return content;
}

std::string ProgramFolder() {
    const std::string path = platform::HostExecutablePath();
    // With no backslash, find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
}

bool FileSystemStoresName(const std::string& name) {
    // The folder lives only for this call and is removed, with the name, on return.
    const TempFolder folder;
    return platform::MakeFolders(folder / name) && platform::FolderExists(folder / name);
}

}  // namespace vu::test
