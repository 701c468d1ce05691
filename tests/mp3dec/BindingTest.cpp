// Binding the decoder library by its nine names.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/readers/Mp3Reader.h"
#include "tests/mp3dec/Mp3Fixtures.h"

namespace kestrov::test {
namespace {

TEST(XaudioBindingTest, SharedBindingFindsTheLibraryBesideTheProgram) {
    const XaudioEntryPoints* api = XaudioBinding::Shared().Bind();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(XaudioBinding::Shared().Bind(), api);  // bound once
    EXPECT_NE(api->decoderInputSeekToPosition, nullptr);
}

// A library lacking the first name, and one lacking the last (which is never
// called and still required): every file fails with kCodecUnavailable, and the writer
// is never asked for.
class LackingLibraryTest : public ::testing::TestWithParam<const char*> {};

TEST_P(LackingLibraryTest, FailsEveryFileWithCodecUnavailable) {
    TestFolder folder;
    const std::string mp3 = Encode(folder, MakeTone(folder, "a.wav", 44100, 1, 0.5), "a.mp3", "-b 64");
    XaudioBinding binding(GetParam());
    for (int file = 0; file < 2; ++file) {
        const ReaderRun run = RunReader(mp3, binding);
        EXPECT_EQ(run.code, ConvertError::kCodecUnavailable);
        EXPECT_FALSE(run.stageCreated);
        EXPECT_EQ(binding.Bind(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Mp3Dec, LackingLibraryTest, ::testing::Values(XAUDIO_STUB_NO_NEW, XAUDIO_STUB_NO_SEEK));

TEST(XaudioBindingTest, MissingLibraryIsLookedForAgainForEachFile) {
    TestFolder folder;
    const std::string mp3 = Encode(folder, MakeTone(folder, "a.wav", 44100, 1, 0.5), "a.mp3", "-b 64");
    const std::string library = folder / "libxaudio.so";
    XaudioBinding binding(library);
    EXPECT_EQ(RunReader(mp3, binding).code, ConvertError::kCodecUnavailable);

    std::filesystem::copy_file(XAUDIO_LIBRARY, library);
    const ReaderRun run = RunReader(mp3, binding);
    EXPECT_EQ(run.code, ConvertError::kOk);
    EXPECT_FALSE(run.samples.empty());
}

}  // namespace
}  // namespace kestrov::test
