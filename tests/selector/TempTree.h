// A folder tree of the test's own in a fresh temporary folder, removed at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kestrov::test {

class TempTree {
public:
    TempTree() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/kestrov-sel-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = std::filesystem::canonical(pattern).string() + "/";
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The root, ending in "/".
    const std::string& Root() const { return root_; }
    // root + relative; a folder is made for a relative path ending in "/".
    std::string Path(const std::string& relative) const { return root_ + relative; }
    std::string Folder(const std::string& relative) const {
        std::filesystem::create_directories(root_ + relative);
        return root_ + relative;
    }
    std::string File(const std::string& relative, std::size_t size = 10) const {
        const std::string path = root_ + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        return path;
    }

private:
    std::string root_;
};

}  // namespace kestrov::test
