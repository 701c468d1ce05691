// The program's command-line forms. "<at>" wins over "<install>", which wins
// over "<uninstall>"; then --help and --version; anything else is a normal
// start (Qt takes its own options, such as -platform, from the same list).
#pragma once

#include <string>
#include <vector>

namespace kestrov {

inline constexpr char kHandOffMarker[] = "<at>";
inline constexpr char kInstallMarker[] = "<install>";
inline constexpr char kUninstallMarker[] = "<uninstall>";

enum class StartKind { kNormal, kHandOff, kInstall, kUninstall, kHelp, kVersion };

struct StartRequest {
    StartKind kind = StartKind::kNormal;
    // For a hand-off: the argument after a "<at>" of its own, or the rest of
    // an argument that starts with "<at>", unchanged; handOffPaths holds it
    // and every later argument, each one more file (a file manager's %F).
    std::string handOffPath;
    std::vector<std::string> handOffPaths;
};

// arguments without the program's own name.
StartRequest ParseCommandLine(const std::vector<std::string>& arguments);

// path as the instance should see it: a relative path is taken from the
// current folder of the process that names it, and ".", ".." and repeated
// "/" are resolved in the text (no link is followed).
std::string AbsoluteHandOffPath(const std::string& path);

}  // namespace kestrov
