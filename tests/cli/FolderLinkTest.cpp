// kestrov-convert over folders that hold links back up and to themselves:
// each real file is converted once and the run ends.
#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

TEST(FolderLinks, EachRealFileIsConvertedOnce) {
    test::TestFolder folder;
    const std::string music = folder.MakeFolder("music");
    folder.MakeFolder("out");
    const test::ShellResult made =
        test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=500:duration=0.5 -c:a pcm_s16le " +
                       test::ShellQuote(music + "/a.wav") + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    std::filesystem::create_symlink("..", music + "/up");
    std::filesystem::create_symlink(".", music + "/here");

    const test::ShellResult run =
        test::RunShell("timeout 60 " + test::ShellQuote(KESTROV_CONVERT) + " -t mp3 -o " +
                       test::ShellQuote(folder / "out") + " " + test::ShellQuote(music) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> outputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        outputs.push_back(entry.path().filename().string());
    EXPECT_EQ(outputs, std::vector<std::string>{"a.mp3"});
    const test::ShellResult probe =
        test::RunShell("ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
                       test::ShellQuote(folder / "out/a.mp3"));
    EXPECT_EQ(probe.output, "mp3\n");
    // One file converted, not one per path that reaches it.
    EXPECT_EQ(run.output.find("1 file"), run.output.rfind("1 file")) << run.output;
}

}  // namespace
}  // namespace kestrov
