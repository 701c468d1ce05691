// An output that no audio reached: the stage says so and keeps the writer
// from ending an empty stream, and the Opus writer, finished on its own with
// nothing encoded, fails instead of letting the library abort.
#include <gtest/gtest.h>

#include "acm/WaveFormat.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/writers/OpusWriter.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

TEST(NoAudio, AnOutputThatNoAudioReachedIsNotFinished) {
    test::TestFolder folder;
    const WaveFormat input = MakePcmFormat(44100, 2, 16);
    for (const std::uint8_t target : {kOutputFlac, kOutputVorbis, kOutputOpus, kOutputAac}) {
        SCOPED_TRACE(static_cast<int>(target));
        ConversionSettings settings;
        settings.outputFormat = target;
        ConversionContext context(settings, DefaultWriterTable());
        context.outputPath = folder / ("out" + std::to_string(target));
        bool opened = false;
        OutputStage stage(context, &input, opened);
        ASSERT_TRUE(opened);
        stage.Write(nullptr, 0);
        EXPECT_FALSE(stage.Finish());
        EXPECT_TRUE(context.failures.Has(RowProblem::kNoAudio));
    }

    ConversionSettings settings;
    settings.outputFormat = kOutputOpus;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = folder / "alone.opus";
    bool opened = false;
    const auto writer = CreateOpusWriter(context, &input, opened);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(writer->Finish());
}

}  // namespace
}  // namespace kestrov
