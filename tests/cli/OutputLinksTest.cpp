// kestrov-convert never writes through a link: a destination or report that
// is a symbolic link, another user's name in a shared (sticky) folder, and
// the user's own links; every output read by ffprobe, every target compared
// byte for byte.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;
using ::testing::HasSubstr;

void Sine(const std::string& path, double seconds = 0.5) {
    const auto r =
        Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
              " -c:a pcm_s16le " + ShellQuote(path));
    ASSERT_EQ(r.status, 0) << r.output;
}

std::string Sha256(const std::string& path) {
    return Shell("sha256sum < " + ShellQuote(path)).output;
}

std::string CodecOf(const std::string& path) {
    return Shell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                 ShellQuote(path))
        .output;
}

bool CanRunAsAnotherUser() {
    return ::geteuid() == 0 && Shell("command -v setpriv").status == 0;
}

// A link planted in a shared folder by one user, pointing at a file another
// user may write, and the conversion run as that other user: the file the
// link names is never written, with or without --overwrite.
TEST(OutputLinks, ALinkPlantedInASharedFolderNeverReachesItsTarget) {
    if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root and setpriv to act as two users";
    test::TestFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string victim = folder.WriteFile("thesis.txt", "three years of work\n");
    ::chmod(victim.c_str(), 0666);  // writable by the converting user, so only the rule protects it
    const std::string shared = folder.MakeFolder("shared");
    ::chmod(shared.c_str(), 01777);
    const std::string source = folder / "song.wav";
    Sine(source);
    const std::string destination = shared + "/song.flac";
    fs::create_symlink(victim, destination);
    ASSERT_EQ(Shell("chown -h daemon:daemon " + ShellQuote(destination)).status, 0);
    const std::string before = Sha256(victim);

    const struct {
        const char* options;
        const char* line;
        int status;
    } runs[] = {
        {"", "Skipped '%': it exists.", 0},
        {"--overwrite", "'%' was not replaced: it belongs to another user in a shared folder.", 1},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.options);
        const auto r =
            Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups " + ShellQuote(KESTROV_CONVERT) + " " +
                  run.options + " -t flac -o " + ShellQuote(shared) + " " + ShellQuote(source) + " </dev/null");
        EXPECT_EQ(r.status, run.status) << r.output;
        std::string line = run.line;
        line.replace(line.find('%'), 1, destination);
        EXPECT_THAT(r.output, HasSubstr(line));
        EXPECT_EQ(Sha256(victim), before);
        EXPECT_TRUE(fs::is_symlink(destination));
        EXPECT_EQ(fs::read_symlink(destination), victim);
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 1) << "nothing left";
    }
}

// The user's own links: a folder link given as -o is followed; a link in a
// destination's place is skipped without --overwrite and with it replaced by
// the new file, the file it named left as it was.
TEST(OutputLinks, TheUsersOwnLinksFolderFollowedDestinationReplacedAsAName) {
    test::TestFolder folder;
    const std::string library = folder.MakeFolder("library");
    const std::string kept = library + "/kept.flac";
    Sine(folder / "old.wav", 0.2);
    ASSERT_EQ(Shell("ffmpeg -nostdin -v error -i " + ShellQuote(folder / "old.wav") + " " + ShellQuote(kept)).status,
              0);
    const std::string keptSum = Sha256(kept);
    const std::string music = folder.MakeFolder("music");
    fs::create_directory_symlink(music, folder / "to-music");
    fs::create_symlink("../library/kept.flac", music + "/song.flac");
    const std::string source = folder / "song.wav";
    Sine(source);
    const std::string out = folder / "to-music";

    auto r = Convert("-t flac -o " + ShellQuote(out) + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Skipped '" + out + "/song.flac': it exists."));
    EXPECT_TRUE(fs::is_symlink(music + "/song.flac"));

    r = Convert("--overwrite -t flac -o " + ShellQuote(out) + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::is_symlink(music + "/song.flac"));
    EXPECT_EQ(CodecOf(music + "/song.flac"), "flac\n");
    EXPECT_EQ(Sha256(kept), keptSum);
    EXPECT_EQ(std::distance(fs::directory_iterator(music), fs::directory_iterator()), 1) << "nothing left";
}

// The report's file: a link in its place is refused before anything converts,
// and so are another user's file and another user's folder link in a shared folder.
TEST(OutputLinks, AReportThatIsALinkOrAnotherUsersFileIsRefused) {
    test::TestFolder folder;
    ::chmod(folder.Path().c_str(), 0755);
    const std::string victim = folder.WriteFile("victim.txt", "keep me\n");
    ::chmod(victim.c_str(), 0666);
    const std::string source = folder / "song.wav";
    Sine(source);
    const std::string out = folder.MakeFolder("out");
    ::chmod(out.c_str(), 0777);
    const std::string link = folder / "report.jsonl";
    fs::create_symlink(victim, link);

    auto r = Convert("--report " + ShellQuote(link) + " -t flac -o " + ShellQuote(out) + " " + ShellQuote(source));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("kestrov-convert: Unable to write the report '" + link + "': it is a symbolic link."));
    EXPECT_EQ(test::ReadAll(victim), "keep me\n");
    EXPECT_FALSE(fs::exists(out + "/song.flac"));

    if (!CanRunAsAnotherUser()) return;
    const std::string shared = folder.MakeFolder("shared");
    ::chmod(shared.c_str(), 01777);
    const std::string theirs = folder.WriteFile("shared/report.jsonl", "theirs\n");
    ::chmod(theirs.c_str(), 0666);
    ASSERT_EQ(Shell("chown daemon:daemon " + ShellQuote(theirs)).status, 0);
    r = Shell("setpriv --reuid=nobody --regid=nogroup --clear-groups " + ShellQuote(KESTROV_CONVERT) + " --report " +
              ShellQuote(theirs) + " -t flac -o " + ShellQuote(out) + " " + ShellQuote(source) + " </dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(
        r.output,
        HasSubstr("Unable to write the report '" + theirs + "': it belongs to another user in a shared folder."));
    EXPECT_EQ(test::ReadAll(theirs), "theirs\n");

    // Another user's link to a folder of the converting user's: the file of
    // that name there is not emptied for the report. The user's own link is followed.
    const std::string mine = folder.MakeFolder("mine");
    const std::string notes = folder.WriteFile("mine/notes.jsonl", "my notes\n");
    ASSERT_EQ(Shell("chown -R nobody " + ShellQuote(mine)).status, 0);
    const std::string through = shared + "/reports/notes.jsonl";
    fs::create_symlink(mine, shared + "/reports");
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups " +
        ShellQuote(KESTROV_CONVERT) + " --report " + ShellQuote(through) + " -t flac -o " + ShellQuote(out) + " " +
        ShellQuote(source) + " </dev/null";
    ASSERT_EQ(Shell("chown -h daemon " + ShellQuote(shared + "/reports")).status, 0);
    r = Shell(asNobody);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Unable to write the report '" + through + "'."));
    EXPECT_EQ(test::ReadAll(notes), "my notes\n");
    ASSERT_EQ(Shell("chown -h nobody " + ShellQuote(shared + "/reports")).status, 0);
    r = Shell(asNobody);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(test::ReadAll(notes), HasSubstr("\"status\":\"converted\""));
}

}  // namespace
}  // namespace kestrov
