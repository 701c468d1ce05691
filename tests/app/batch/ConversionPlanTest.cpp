#include "app/batch/ConversionPlan.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/batch/RowProblemText.h"
#include "engine/run/ConversionSettings.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {
namespace {

DestinationRule Beside(std::uint8_t format) {
    DestinationRule rule;
    rule.outputFormat = format;
    return rule;
}

TEST(ConversionPlan, ObstaclesTable) {
    TestFolder folder;
    for (const char* name : {"a.wav", "b.mp3", "song.wav", "song.wma", "take.mp3", "take.wav"})
        folder.WriteFile(name, "x");
    folder.MakeFolder("linked");
    ::link((folder / "a.wav").c_str(), (folder / "linked/a.wav").c_str());
    const std::string f = folder.Path() + "/";

    struct Case {
        std::string what;
        std::vector<std::string> sources;
        std::uint8_t format;
        std::vector<int> clashesWith;
        std::vector<bool> ownSource;
    };
    const std::vector<Case> cases = {
        {"WAV to WAV beside the source", {f + "a.wav"}, kOutputWav, {-1}, {true}},
        {"the same file through another path", {f + "linked/../a.wav"}, kOutputWav, {-1}, {true}},
        {"MP3 to WAV: no obstacle", {f + "b.mp3"}, kOutputWav, {-1}, {false}},
        {"two extensions, one destination", {f + "song.wav", f + "song.wma"}, kOutputMp3, {-1, 0}, {false, false}},
        {"a destination that is another row's source, whichever comes first",
         {f + "take.mp3", f + "take.wav"},
         kOutputWav,
         {1, -1},
         {false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConversionPlan plan(c.sources, Beside(c.format));
        ASSERT_EQ(plan.Size(), static_cast<int>(c.sources.size()));
        for (int row = 0; row < plan.Size(); ++row) {
            EXPECT_EQ(plan.Job(row).clashesWith, c.clashesWith[row]) << row;
            EXPECT_EQ(plan.Job(row).ownSource, c.ownSource[row]) << row;
            EXPECT_EQ(!plan.Refusal(row).Found(), c.clashesWith[row] < 0 && !c.ownSource[row]) << row;
        }
    }
}

TEST(ConversionPlan, HardLinkedDestinationIsItsOwnSource) {
    TestFolder folder;
    folder.MakeFolder("out");
    const std::string source = folder.WriteFile("x.wav", "x");
    ::link(source.c_str(), (folder / "out/x.wav").c_str());
    DestinationRule rule = Beside(kOutputWav);
    rule.toThisFolder = true;
    rule.folder = folder / "out";
    const ConversionPlan plan({source}, rule);
    EXPECT_TRUE(plan.Job(0).ownSource);
    EXPECT_EQ(RowProblemLine(plan.Refusal(0)), "'" + source + "' was not converted: it would replace itself.");
}

TEST(ConversionPlan, NumberingSkipsTakenNames) {
    TestFolder folder;
    for (const char* name : {"in1/01.wav", "in2/01.wav", "in3/01.wav"}) {
        std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
        folder.WriteFile(name, "x");
    }
    folder.MakeFolder("out");
    folder.WriteFile("out/01 (2).mp3", "someone's file");
    DestinationRule rule = Beside(kOutputMp3);
    rule.toThisFolder = true;
    rule.folder = folder / "out";
    ConversionPlan plan({folder / "in1/01.wav", folder / "in2/01.wav", folder / "in3/01.wav"}, rule);
    EXPECT_EQ(plan.Job(2).clashesWith, 0);
    plan.NumberClashes();
    EXPECT_EQ(plan.Job(0).destination, folder / "out/01.mp3");
    EXPECT_EQ(plan.Job(1).destination, folder / "out/01 (3).mp3");
    EXPECT_EQ(plan.Job(2).destination, folder / "out/01 (4).mp3");
    for (int row = 0; row < 3; ++row) EXPECT_FALSE(plan.Refusal(row).Found()) << row;
    EXPECT_FALSE(plan.Job(0).renamed);
    EXPECT_TRUE(plan.Job(1).renamed);
}

TEST(ConversionPlan, RenamingARowResolvesItsClash) {
    TestFolder folder;
    const std::string wav = folder.WriteFile("song.wav", "x");
    const std::string wma = folder.WriteFile("song.wma", "x");
    ConversionPlan plan({wav, wma}, Beside(kOutputMp3));
    EXPECT_EQ(RowProblemLine(plan.Refusal(1)),
              "'" + wma + "' was not converted: '" + wav + "' converts to '" + folder / "song.mp3" + "' too.");
    plan.Rename(1, folder / "song from wma.mp3");
    EXPECT_FALSE(plan.Refusal(1).Found());
    EXPECT_TRUE(plan.Job(1).renamed);
}

}  // namespace
}  // namespace kestrov::test
