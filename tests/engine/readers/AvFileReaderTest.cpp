// The library reader on its own: its progress on a source whose bytes say
// nothing of how far the decoding is (a small file of long silence).
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/OutputStage.h"
#include "engine/readers/AvFileReader.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

TEST(AvFileReader, ProgressFollowsDecodedTimeNotSourceBytes) {
    test::TestFolder folder;
    const std::string source = folder / "quiet.flac";
    // Ten minutes of silence in the longest frames: 15 KB, read at once, that decode to 100 MB.
    const test::ShellResult made = test::RunShell(
        "ffmpeg -nostdin -v error -f lavfi -i anullsrc=r=44100:cl=stereo -t 600 "
        "-c:a flac -frame_size 65535 " +
        test::ShellQuote(source) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;

    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "out.wav";
    ConvertError code = ConvertError::kOk;
    auto reader = CreateAvFileReader(source, context, code);
    ASSERT_EQ(code, ConvertError::kOk);

    std::vector<double> seen;
    bool more = true;
    while (more) {
        more = reader->ProcessNextBlock();
        std::uint32_t progress[2] = {0, 0};
        reader->GetProgress(progress);
        ASSERT_NE(progress[0], 0u);
        seen.push_back(static_cast<double>(progress[1]) / progress[0]);
    }
    ASSERT_GT(seen.size(), 20u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
    // Halfway through the blocks is about halfway through the time.
    EXPECT_NEAR(seen[seen.size() / 2], 0.5, 0.05);
    EXPECT_NEAR(seen.back(), 1.0, 0.01);
    reader.reset();
    EXPECT_FALSE(context.failures.Has(RowProblem::kReadFailed));
    EXPECT_FALSE(context.failures.Has(RowProblem::kWriteFailed));
}

// The run's cancel reaches the reader inside the library: an open that is
// cancelled gives no reader, and a cancel while reading ends the source
// within a block, far from its end.
TEST(AvFileReader, ACancelEndsTheOpenAndTheReadingAtOnce) {
    test::TestFolder folder;
    const std::string source = folder / "noise.flac";
    const test::ShellResult made = test::RunShell("ffmpeg -nostdin -v error -f lavfi -i anoisesrc=r=44100:d=30 -ac 2 " +
                                                  test::ShellQuote(source) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    std::atomic<bool> cancelled{true};
    {
        ConversionContext context(settings, DefaultWriterTable());
        context.outputPath = folder / "cancelled.wav";
        context.cancelled = [&cancelled] { return cancelled.load(); };
        ConvertError code = ConvertError::kOk;
        auto reader = CreateAvFileReader(source, context, code);
        EXPECT_EQ(code, ConvertError::kReadFailed);
        EXPECT_FALSE(reader->ProcessNextBlock());
    }
    cancelled = false;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "out.wav";
    context.cancelled = [&cancelled] { return cancelled.load(); };
    ConvertError code = ConvertError::kOk;
    auto reader = CreateAvFileReader(source, context, code);
    ASSERT_EQ(code, ConvertError::kOk);
    ASSERT_TRUE(reader->ProcessNextBlock());
    cancelled = true;
    int blocksAfter = 0;
    while (reader->ProcessNextBlock()) ++blocksAfter;
    EXPECT_LE(blocksAfter, 1);
    std::uint32_t progress[2] = {0, 0};
    reader->GetProgress(progress);
    EXPECT_LT(static_cast<double>(progress[1]) / progress[0], 0.5);
}

}  // namespace
}  // namespace kestrov
