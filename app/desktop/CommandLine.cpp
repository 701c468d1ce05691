/*
 * Sorts the program's arguments into one kind of start and makes hand-off paths absolute.
 * ParseCommandLine goes through the whole list for a hand-off before it tests the other markers,
 * so the order of its tests decides, not the order of the arguments. It leaves paths as they came;
 * AbsoluteHandOffPath is a step of its own.
 */
#include "app/desktop/CommandLine.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace kestrov {

StartRequest ParseCommandLine(const std::vector<std::string>& arguments) {
    const std::string marker = kHandOffMarker;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].compare(0, marker.size(), marker) != 0) continue;
        StartRequest request{StartKind::kHandOff, arguments[i].substr(marker.size()), {}};
        std::size_t next = i + 1;
        // Both spellings end alike: "<at>" "a.mp3" "b.mp3" and "<at>a.mp3" "b.mp3" each give a.mp3
        // and b.mp3. A lone "<at>" at the end gives a hand-off without paths.
        if (request.handOffPath.empty() && next < arguments.size()) request.handOffPath = arguments[next++];
        if (!request.handOffPath.empty()) request.handOffPaths.push_back(request.handOffPath);
        request.handOffPaths.insert(request.handOffPaths.end(), arguments.begin() + static_cast<std::ptrdiff_t>(next),
                                    arguments.end());
        return request;
    }
    const auto has = [&](const char* wanted) {
        for (const std::string& argument : arguments) {
            if (argument == wanted) return true;
        }
        return false;
    };
    if (has(kInstallMarker)) return {StartKind::kInstall, {}, {}};
    if (has(kUninstallMarker)) return {StartKind::kUninstall, {}, {}};
    if (has("--help") || has("-h")) return {StartKind::kHelp, {}, {}};
    if (has("--version")) return {StartKind::kVersion, {}, {}};
    return {};
}

namespace {

// "/a//b/./c/../d" -> "/a/b/d"; ".." of "/" stays "/".
std::string NormalPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // At the last part end is path.size(), so start becomes one more than that and the loop ends.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string normal;
    for (const std::string& part : parts) normal += "/" + part;
    return normal.empty() ? "/" : normal;
}

}  // namespace

std::string AbsoluteHandOffPath(const std::string& path) {
    if (path.empty()) return path;
    if (path[0] == '/') return NormalPath(path);
    std::vector<char> folder(PATH_MAX, '\0');
    // Without a current folder the path goes back as it came, still relative.
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    return NormalPath(std::string(folder.data()) + "/" + path);
}

}  // namespace kestrov
