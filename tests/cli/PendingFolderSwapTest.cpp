// kestrov-convert keeps writing into the folder it chose when a row began: a
// folder of the destination's path renamed away during the row, and a link
// or another folder put in its place, receives nothing; the output, with its
// tags, lands in the folder first chosen. And an output made in the temporary
// folder, for a destination folder without room for a new name, or written
// where /proc is not mounted, still gets its tags. Read back by ffprobe.
#include <dirent.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::merged::Shell;

bool HoldsPendingFile(const std::string& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(directory))
        if (std::strncmp(entry->d_name, ".KVT-", 5) == 0) found = true;
    ::closedir(directory);
    return found;
}

long EntriesIn(const std::string& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

std::string Probed(const std::string& path, const std::string& entries) {
    std::string out = Shell("ffprobe -v error -select_streams a:0 -show_entries " + entries +
                            " -of default=nw=1:nk=1 " + ShellQuote(path))
                          .output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(PendingFolderSwap, AFolderSwappedDuringARowReceivesNothingAndTheOutputKeepsItsTags) {
    test::TestFolder folder;
    const std::string source = folder / "song.flac";
    // Long enough that the row is still running when the swap comes.
    const auto made = Shell(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=60 -ac 2 "
        "-metadata title='Swapped Title' -metadata artist='Ärne' " +
        ShellQuote(source));
    ASSERT_EQ(made.status, 0) << made.output;

    const struct {
        const char* target;
        const char* codec;
    } targets[] = {{"mp3", "mp3"}, {"flac", "flac"}, {"ogg", "vorbis"},   {"opus", "opus"},
                   {"m4a", "aac"}, {"wma", "wmav2"}, {"wav", "pcm_s16le"}};
    bool link = false;
    for (const auto& t : targets) {
        link = !link;  // every other target gets a link swapped in, the others a real folder
        SCOPED_TRACE(std::string(t.target) + (link ? ", a link swapped in" : ", a folder swapped in"));
        const std::string base = folder.MakeFolder(t.target);
        const std::string elsewhere = folder.MakeFolder(std::string(t.target) + "/elsewhere/out");
        const std::string out = folder.MakeFolder(std::string(t.target) + "/music/out");
        const std::string errors = base + "/errors.txt";
        const pid_t pid = test::Spawn({KESTROV_CONVERT, "-q", "-t", t.target, "-o", out, source}, errors);
        ASSERT_GT(pid, 0);

        bool swapped = false;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "the run did not end";
            }
            if (!swapped && HoldsPendingFile(out)) {
                fs::rename(base + "/music", base + "/moved");
                if (link) {
                    fs::create_symlink(base + "/elsewhere", base + "/music");
                } else {
                    fs::create_directories(out);
                }
                swapped = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ASSERT_TRUE(swapped) << "the row ended before the swap";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadAll(errors);
        EXPECT_EQ(test::ReadAll(errors), "");

        const std::string output = base + "/moved/out/song." + t.target;
        EXPECT_EQ(Probed(output, "stream=codec_name"), t.codec);
        // Ogg files carry their tags on the stream, the others on the file.
        EXPECT_NE(Probed(output, "format_tags=title:stream_tags=title").find("Swapped Title"), std::string::npos);
        EXPECT_EQ(EntriesIn(base + "/moved/out"), 1) << "no temporary file is left";
        EXPECT_EQ(EntriesIn(elsewhere), 0);
        if (!link) {
            EXPECT_EQ(EntriesIn(out), 0);
        }
    }
}

// A folder that takes no new name (a file system without a free inode) but
// holds the destination: the output is made in the temporary folder, tagged
// there and copied in place.
TEST(PendingFolderSwap, AnOutputCopiedInPlaceAtTheEndKeepsItsTags) {
    test::TestFolder folder;
    test::TestFolder temporary;
    const std::string source = folder / "song.flac";
    const auto made = Shell(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=2 "
        "-metadata title='Copied Title' " +
        ShellQuote(source));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = folder.MakeFolder("full");
    if (::mount("tmpfs", out.c_str(), "tmpfs", 0, "size=4m,nr_inodes=2") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string destination = out + "/song.flac";
    std::ofstream(destination) << "old";
    const auto r = Shell("TMPDIR=" + ShellQuote(temporary.Path()) + " " + ShellQuote(KESTROV_CONVERT) +
                         " -q --overwrite -t flac -o " + ShellQuote(out) + " " + ShellQuote(source) + " </dev/null");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(Probed(destination, "stream=codec_name"), "flac");
    EXPECT_NE(Probed(destination, "format_tags=title").find("Copied Title"), std::string::npos);
    EXPECT_EQ(EntriesIn(temporary.Path()), 0) << "no temporary file is left";
    ::umount(out.c_str());
}

// Where /proc is not mounted the file is opened by its name: the run still
// converts and tags.
TEST(PendingFolderSwap, WithoutProcTheOutputIsStillWrittenAndTagged) {
    if (::geteuid() != 0 || Shell("command -v unshare").status != 0) GTEST_SKIP() << "needs root and unshare";
    if (test::kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer itself needs /proc";
    test::TestFolder folder;
    const std::string source = folder / "song.wav";
    const auto made = Shell(
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=2 "
        "-metadata title='Plain Title' " +
        ShellQuote(source));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = folder / "out";
    const std::string run =
        ShellQuote(KESTROV_CONVERT) + " -q -t wav -o " + ShellQuote(out) + " " + ShellQuote(source) + " </dev/null";
    const auto r = Shell("unshare -m sh -c " + ShellQuote("mount -t tmpfs none /proc || exit 99; " + run));
    if (r.status == 99 || r.output.find("unshare:") == 0) GTEST_SKIP() << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "");
    EXPECT_NE(Probed(out + "/song.wav", "format_tags=title").find("Plain Title"), std::string::npos);
    EXPECT_EQ(EntriesIn(out), 1) << "no temporary file is left";
}

}  // namespace
}  // namespace kestrov
