#include "support/Paths.h"

#include <sys/stat.h>

#include <cstdlib>

#include "support/SFind.h"

namespace kestrov {

namespace {

// The position of the dot that starts the extension, or npos when the last
// component has none.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string::npos;
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && dot < slash) return std::string::npos;
    return dot;
}

bool HasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string PathFileName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash + 1);
}

std::string PathExtension(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string(".") : path.substr(dot);
}

std::string PathWithoutExtension(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void AppendSlash(std::string& path) {
    if (!path.empty() && path.back() != '/') path += '/';
}

std::string UserBaseFolder(const char* variable, const char* homeRelative) {
    std::string folder;
    if (const char* set = std::getenv(variable); set != nullptr && set[0] == '/') {
        folder = set;
    } else if (const char* user = std::getenv("HOME"); user != nullptr && user[0] != '\0') {
        folder = std::string(user) + homeRelative;
    }
    AppendSlash(folder);
    return folder;
}

bool PathExists(const std::string& path, bool* isFolder) {
    if (isFolder) *isFolder = false;
    if (path.empty()) return false;

    const std::string name = PathFileName(path);
    if (!HasWildcard(name)) {
        // lstat so that a dangling link counts as an entry, as a folder listing shows it.
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return false;
        if (isFolder) {
            struct stat target {};
            *isFolder = S_ISDIR(info.st_mode) ||
                (S_ISLNK(info.st_mode) && stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode));
        }
        return true;
    }

    // A bare pattern is searched in the current folder.
    const std::size_t slash = path.rfind('/');
    SFind find(name, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    if (!find.Next()) return false;
    if (isFolder) *isFolder = find.IsFolder();
    return true;
}

void CreateFolderPath(const std::string& path) {
    std::string copy = path;
    if (!copy.empty() && copy.back() == '/') copy.pop_back();
    if (copy.empty()) return;

    // Each "/" after the first character ends one level; the root "/" itself is
    // never made. Empty levels ("a//b") are skipped.
    for (std::size_t slash = copy.find('/', 1); slash != std::string::npos; slash = copy.find('/', slash + 1)) {
        if (copy[slash - 1] == '/') continue;
        mkdir(copy.substr(0, slash).c_str(), 0777);  // failures are expected: levels that exist
    }
    mkdir(copy.c_str(), 0777);
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace kestrov
