/*
 * Checks how a plan turns source files and a destination rule into one job per row, and which rows
 * it refuses. Building the plan finds the destinations that are a row's own source or that clash
 * with another row; NumberClashes and Rename then give clashing rows other names. The tests use
 * real files, hard links and output records in a temporary folder, because the answers depend on
 * file identity and on what is already on disk. Row numbers follow the order of the sources, and
 * clashesWith refers to those numbers.
 */
#include "app/batch/ConversionPlan.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/batch/RowProblemText.h"
#include "engine/run/ConversionSettings.h"
#include "engine/run/OutputRecord.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {
namespace {

// Sets only the format and leaves the rest of the rule at its defaults, which puts the output next
// to its source. Tests that need one common folder set toThisFolder and folder themselves.
DestinationRule Beside(std::uint8_t format) {
    DestinationRule rule;
    rule.outputFormat = format;
    return rule;
}

// Shows which row carries the blame. For song.wav and song.wma to MP3, the first row keeps
// song.mp3 and the second gets clashesWith 0. For take.mp3 and take.wav to WAV, row 0 would
// overwrite the source of row 1 and so clashes with 1 although it comes first, while row 1 would
// overwrite itself and is marked ownSource instead.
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
        // For each row, the row it collides with, or -1 for none.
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
        // Must stop the test on a mismatch, since the loop below indexes the expected vectors by
        // row.
        ASSERT_EQ(plan.Size(), static_cast<int>(c.sources.size()));
        for (int row = 0; row < plan.Size(); ++row) {
            EXPECT_EQ(plan.Job(row).clashesWith, c.clashesWith[row]) << row;
            EXPECT_EQ(plan.Job(row).ownSource, c.ownSource[row]) << row;
            // A row is refused when it clashes or is its own source; either is enough.
            EXPECT_EQ(!plan.Refusal(row).Found(), c.clashesWith[row] < 0 && !c.ownSource[row]) << row;
        }
    }
}

// The two paths differ as text but are hard links to one file, so comparing names would miss that
// writing out/x.wav overwrites the source. The plan has to compare the files themselves.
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

// Numbers come from the plan's sources: a name on disk counts only when its
// record names a source of the plan, and then it stays that source's.
TEST(ConversionPlan, NumberingFollowsTheSourcesNotTheFilesOnDisk) {
    struct OnDisk {
        std::string name;
        int recordOf;  // the row whose earlier output it is; -1 no record; -2 a source outside the plan
    };
    struct Case {
        std::string what;
        std::vector<OnDisk> files;
        std::vector<std::string> destinations;
        std::vector<bool> existed;
    };
    // Take the fourth case: 01.mp3 is recorded for row 2 and 01 (2).mp3 for row 1, so both rows
    // keep those names and row 0 gets the first number left, 01 (3).mp3. In the second case the
    // file has no record, so its number is not skipped: row 1 gets 01 (2).mp3 and is marked as
    // existed.
    const std::vector<Case> cases = {
        {"nothing on disk", {}, {"01.mp3", "01 (2).mp3", "01 (3).mp3"}, {false, false, false}},
        {"a file without a record is an existing destination",
         {{"01 (2).mp3", -1}},
         {"01.mp3", "01 (2).mp3", "01 (3).mp3"},
         {false, true, false}},
        {"an earlier output keeps its name",
         {{"01 (4).mp3", 1}},
         {"01.mp3", "01 (4).mp3", "01 (2).mp3"},
         {false, true, false}},
        {"another source's output is not taken over, also at the plain name",
         {{"01.mp3", 2}, {"01 (2).mp3", 1}},
         {"01 (3).mp3", "01 (2).mp3", "01.mp3"},
         {false, true, true}},
        {"an output of a source outside the plan counts as a file",
         {{"01.mp3", -2}},
         {"01.mp3", "01 (2).mp3", "01 (3).mp3"},
         {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, because files and records left by one case would change the
        // numbering in the next.
        TestFolder folder;
        std::vector<std::string> sources;
        // All four sources have the stem 01 in different folders, so in one output folder they all
        // want 01.mp3. The last one is taken off the list and serves as the source outside the
        // plan.
        for (const char* name : {"in1/01.wav", "in2/01.wav", "in3/01.wav", "elsewhere/01.wav"}) {
            std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
            sources.push_back(folder.WriteFile(name, "x"));
        }
        const std::string outside = sources.back();
        sources.pop_back();
        folder.MakeFolder("out");
        for (const OnDisk& file : c.files) {
            const std::string path = folder.WriteFile("out/" + file.name, "earlier");
            if (file.recordOf == -1) continue;
            const std::string& source =
                file.recordOf == -2 ? outside : sources[static_cast<std::size_t>(file.recordOf)];
            ASSERT_TRUE(WriteOutputRecord(path, *RecordOfSource(source, ConversionSettings())));
        }
        DestinationRule rule = Beside(kOutputMp3);
        rule.toThisFolder = true;
        rule.folder = folder / "out";
        ConversionPlan plan(sources, rule);
        // Before numbering, the third row points at the first holder of the name, not at row 1,
        // and records on disk do not change that.
        EXPECT_EQ(plan.Job(2).clashesWith, 0);
        plan.NumberClashes();
        for (int row = 0; row < 3; ++row) {
            const auto at = static_cast<std::size_t>(row);
            EXPECT_EQ(plan.Job(row).destination, folder / ("out/" + c.destinations[at])) << row;
            EXPECT_EQ(plan.Job(row).existed, c.existed[at]) << row;
            // Renamed means different from the plain name, not different from the file's earlier
            // output. In the fourth case row 2 has 01.mp3 and is not renamed, while row 0 is.
            EXPECT_EQ(plan.Job(row).renamed, c.destinations[at] != "01.mp3") << row;
            // An existing destination alone is no refusal: rows with existed set pass here too.
            EXPECT_FALSE(plan.Refusal(row).Found()) << row;
        }
    }
}

TEST(ConversionPlan, RenamingARowResolvesItsClash) {
    TestFolder folder;
    const std::string wav = folder.WriteFile("song.wav", "x");
    const std::string wma = folder.WriteFile("song.wma", "x");
    ConversionPlan plan({wav, wma}, Beside(kOutputMp3));
    EXPECT_EQ(RowProblemLine(plan.Refusal(1)),
              "'" + wma + "' was not converted: '" + wav + "' converts to '" + folder / "song.mp3" + "' too.");
    // Rename changes the destination of one row, and its clash is gone without building the plan
    // again.
    plan.Rename(1, folder / "song from wma.mp3");
    EXPECT_FALSE(plan.Refusal(1).Found());
    EXPECT_TRUE(plan.Job(1).renamed);
}

}  // namespace
}  // namespace kestrov::test
