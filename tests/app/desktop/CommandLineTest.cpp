/*
 * Feeds argument lists to ParseCommandLine and checks the StartRequest that comes back, then
 * checks how AbsoluteHandOffPath turns a given path into an absolute one. The parser is handed
 * plain vectors of strings, without a program name in front, so no process has to be started. The
 * tables state which marker wins when several are given. Only the path test depends on the
 * surroundings: it builds its expected values from the folder the test runs in.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/desktop/CommandLine.h"

namespace kestrov {
namespace {

TEST(CommandLine, FormsAndTheirOrder) {
    struct Case {
        std::vector<std::string> arguments;
        StartKind kind;
        std::string path;
    };
    const Case cases[] = {
        {{}, StartKind::kNormal, ""},
        {{"<at>", "/music/My Song.mp3"}, StartKind::kHandOff, "/music/My Song.mp3"},
        {{"<at>/music/My Song.mp3"}, StartKind::kHandOff, "/music/My Song.mp3"},
        {{"<at>", "/a.mp3", "/b.mp3"}, StartKind::kHandOff, "/a.mp3"},     // the first of several
        {{"<install>", "<at>", "/a.wav"}, StartKind::kHandOff, "/a.wav"},  // <at> wins
        {{"<at>"}, StartKind::kHandOff, ""},                               // names no file
        {{"<at>", "<install>"}, StartKind::kHandOff, "<install>"},         // a file of that name
        {{"x<at>/a.mp3"}, StartKind::kNormal, ""},                         // not the start of an argument
        {{"<uninstall>", "<install>"}, StartKind::kInstall, ""},
        {{"<uninstall>"}, StartKind::kUninstall, ""},
        {{"<INSTALL>"}, StartKind::kNormal, ""},  // markers are case-sensitive
        {{"--help"}, StartKind::kHelp, ""},
        {{"-h"}, StartKind::kHelp, ""},
        {{"--version"}, StartKind::kVersion, ""},
        {{"<install>", "--help"}, StartKind::kInstall, ""},
        {{"-platform", "offscreen"}, StartKind::kNormal, ""},  // left to Qt
    };
    for (const Case& c : cases) {
        const StartRequest request = ParseCommandLine(c.arguments);
        // Brackets keep the argument boundaries visible in a failure message: {"<at>", "/a.mp3"}
        // shows as [<at>][/a.mp3], while the joined form shows as [<at>/a.mp3].
        std::string shown;
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        EXPECT_EQ(request.kind, c.kind) << shown;
        EXPECT_EQ(request.handOffPath, c.path) << shown;
    }
}

TEST(CommandLine, AHandOffTakesEveryLaterArgumentAsAFile) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> cases[] = {
        {{"<at>", "/a.mp3", "/b c.wav", "<install>"}, {"/a.mp3", "/b c.wav", "<install>"}},
        {{"<at>/a.mp3", "/b.mp3"}, {"/a.mp3", "/b.mp3"}},
        {{"<at>", "/a.mp3"}, {"/a.mp3"}},
        {{"<at>"}, {}},
    };
    // The whole list is compared, so order counts, and a marker after <at> stays in it as an
    // ordinary path.
    for (const auto& [arguments, paths] : cases) EXPECT_EQ(ParseCommandLine(arguments).handOffPaths, paths);
}

TEST(CommandLine, RelativeHandOffPathsAreTakenFromTheCurrentFolder) {
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    const std::string here = folder;
    // The folder without its last part: /work/run gives /work. Directly below the root, /run gives
    // an empty parent, and the ../song.mp3 row then expects /song.mp3.
    const std::string parent = here.substr(0, here.rfind('/'));
    const std::pair<std::string, std::string> cases[] = {
        {"song.mp3", here + "/song.mp3"},
        {"./song.mp3", here + "/song.mp3"},
        {"sub//./song.mp3", here + "/sub/song.mp3"},
        {"../song.mp3", (parent.empty() ? "" : parent) + "/song.mp3"},
        {"/abs/song.mp3", "/abs/song.mp3"},
        {"//abs/./x/../song.mp3", "/abs/song.mp3"},
        {"/../song.mp3", "/song.mp3"},
    };
    for (const auto& [given, absolute] : cases) EXPECT_EQ(AbsoluteHandOffPath(given), absolute) << given;
}

}  // namespace
}  // namespace kestrov
