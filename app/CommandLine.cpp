/*
 * Turns the argument list into one start request and makes a hand-off path absolute. The hand-off
 * marker is looked for first, in every position, so it wins over install, uninstall, help and
 * version, which are then tested in that order.
 */
#include "app/CommandLine.h"

#include <climits>
#include <unistd.h>
#include <vector>

namespace kestrov {

StartRequest ParseCommandLine(const std::vector<std::string>& arguments) {
    const std::string marker = kHandOffMarker;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i].compare(0, marker.size(), marker) != 0) continue;
        StartRequest request{StartKind::kHandOff, arguments[i].substr(marker.size())};
        // The path may be joined to the marker or follow as the next argument; a bare marker at
        // the end leaves it empty.
        if (request.handOffPath.empty() && i + 1 < arguments.size()) request.handOffPath = arguments[i + 1];
        return request;
    }
    const auto has = [&](const char* wanted) {
        for (const std::string& argument : arguments) {
            if (argument == wanted) return true;
        }
        return false;
    };
    if (has(kInstallMarker)) return {StartKind::kInstall, {}};
    if (has(kUninstallMarker)) return {StartKind::kUninstall, {}};
    if (has("--help") || has("-h")) return {StartKind::kHelp, {}};
    if (has("--version")) return {StartKind::kVersion, {}};
    return {};
}

std::string AbsoluteHandOffPath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    std::vector<char> folder(PATH_MAX, '\0');
    if (getcwd(folder.data(), folder.size()) == nullptr) return path;
    std::string absolute = folder.data();
    // In the root folder getcwd gives "/", so "a.wav" becomes "/a.wav" and not "//a.wav".
    if (absolute.back() != '/') absolute += '/';
    return absolute + path;
}

}  // namespace kestrov
