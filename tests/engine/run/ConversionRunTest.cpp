/*
 * Runs whole conversions over small files and checks both what the host was told and what is left
 * on disk. The fixture writes the sources, points TMPDIR into its own folder, and builds a run
 * with the test readers and writers, pumping the dispatcher until the run is done. The data picks
 * the behaviour: a source's name prefix selects how reading goes, and the output format number
 * selects the writer. The last tests check the progress arithmetic without a run.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/run/ConversionRun.h"
#include "engine/run/Progress.h"
#include "support/Paths.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {
namespace {

bool FolderIsEmpty(const std::string& path) {
    return std::filesystem::is_empty(path);
}

class ConversionRunTest : public ::testing::Test {
protected:
    // The two paths get a trailing slash because names are joined to them by plain concatenation.
    // TMPDIR points into the test's own folder so that a temporary file left behind can be seen.
    ConversionRunTest()
        : sources(folder.MakeFolder("in") + "/"), destinations(folder.MakeFolder("out") + "/"),
          temporaryFolder(folder.MakeFolder("tmp")), tmpdir("TMPDIR", temporaryFolder) {}

    std::string Source(const std::string& name, const std::string& content = "PCM-bytes-0123") {
        std::ofstream(sources + name, std::ios::binary) << content;
        return sources + name;
    }

    // Runs the list to its end on a worker, pumping the main thread here.
    RecordingHost Run(std::vector<std::string> rows, std::uint8_t outputFormat = 0, std::int64_t totalBytes = 1000) {
        RecordingHost host(std::move(rows), destinations);
        Convert(host, outputFormat, totalBytes);
        return host;
    }

    // The run gets false as its first argument and no Start() call, while the runs with a clock of
    // their own pass true and are started by hand. The run is destroyed on return, so the caller
    // reads the host afterwards.
    void Convert(RecordingHost& host, std::uint8_t outputFormat, std::int64_t totalBytes) {
        ConversionSetup setup;
        setup.settings.outputFormat = outputFormat;
        setup.readers = &TestReaders();
        setup.writers = &TestWriters();
        ConversionRun run(false, totalBytes, host, dispatcher, setup);
        PumpUntilDone(run, dispatcher);
    }

    // Members are built in this order and the paths are made from folder, so it must stay first.
    // It is also destroyed last, after the dispatcher and the TMPDIR setting.
    TestFolder folder;
    std::string sources;
    std::string destinations;
    std::string temporaryFolder;
    ScopedEnvironment tmpdir;
    QueuedDispatcher dispatcher;
};

TEST_F(ConversionRunTest, EachFailureBecomesItsLineAndTheRunGoesOn) {
    struct Row {
        std::string name;
        std::string line;  // with <src> for the source path
    };
    // The .mp2, .ogg and missing extensions have no entry in TestReaders(); the code and throw
    // prefixes make RawReader fail. Mixed-case endings such as .Wav must still find their reader.
    // The good row comes last, so it converts only if the failures before it left the run going.
    const std::vector<Row> rows = {
        {"a.mp2", "'.mp2' file type is not supported. Error whilst converting '<src>'."},
        {"b.ogg", "'.ogg' file type is not supported. Error whilst converting '<src>'."},
        {"noext", "'.' file type is not supported. Error whilst converting '<src>'."},
        {"code1_a.wav", "Unable to load CODEC to convert '<src>'."},
        {"code2_a.WMA", "Unable to read from '<src>'."},
        {"code4_a.mp3", "Insufficient memory to convert '<src>'."},
        {"throw_a.wax", "Unexpected error whilst converting '<src>'."},
        {"good.Wav", ""},
    };
    std::vector<std::string> paths;
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        paths.push_back(Source(row.name));
        if (row.line.empty()) continue;
        std::string line = row.line;
        line.replace(line.find("<src>"), 5, paths.back());
        expected.push_back(line);
    }
    const RecordingHost host = Run(paths);
    EXPECT_EQ(host.problems, expected);
    EXPECT_EQ(ReadAll(destinations + "good.out"), "PCM-bytes-0123");
    EXPECT_EQ(host.convertedCaptions.front(), "Converted 0 of 8");
    EXPECT_EQ(host.convertedCaptions.back(), "Converted 1 of 8") << "only the rows that converted";
    EXPECT_EQ(host.writingCaptions.back(), "Writing '" + destinations + "good.out'");
    // The eight sources hold 14 bytes each, 112 of the 1000 announced, and seven rows fail. The
    // bar is full all the same, so its last position does not come from counting bytes.
    EXPECT_EQ(host.titles.back(), "XRQ 100% Converted");
    EXPECT_EQ(host.totalBar, 259);
}

TEST_F(ConversionRunTest, NoWriterForTheTargetIsAnOutputError) {
    const std::string source = Source("a.wav");
    // TestWriters() has no entry for 2, so the output stage does not open and RawReader answers
    // kOutputFailed.
    EXPECT_EQ(Run({source}, 2).problems, std::vector<std::string>{"Device output error for '" + source + "'."});
}

TEST_F(ConversionRunTest, FailedWriteIsReportedAndLeavesAnExistingDestinationAlone) {
    std::ofstream(destinations + "old.out") << "keep me";
    // Format 1 opens its file and then fails on the write, so the failure comes when there is
    // already a temporary output to clear away. One row has an earlier destination, the other has
    // none.
    const RecordingHost host = Run({Source("old.wav"), Source("new.wav")}, 1);
    EXPECT_EQ(host.problems,
              (std::vector<std::string>{"Unable to write to '" + destinations + "old.out'.",
                                        "Unable to write to '" + destinations + "new.out'."}));
    EXPECT_EQ(ReadAll(destinations + "old.out"), "keep me");
    EXPECT_TRUE(FolderIsEmpty(temporaryFolder));
}

TEST_F(ConversionRunTest, ExistingDestinationIsReplacedThroughATemporaryFile) {
    const std::string destination = destinations + "song.out";
    std::ofstream(destination) << "an older and longer conversion";
    // A new file put in place of the old one would bring its own mode, so 0640 has to be carried
    // over.
    std::filesystem::permissions(destination, std::filesystem::perms(0640));
    const RecordingHost host = Run({Source("song.wav", "fresh")});
    EXPECT_TRUE(host.problems.empty());
    EXPECT_EQ(ReadAll(destination), "fresh");
    EXPECT_EQ(std::filesystem::status(destination).permissions(), std::filesystem::perms(0640));
    EXPECT_TRUE(FolderIsEmpty(temporaryFolder));
    // Nothing else is left beside the destination either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destinations), {}), 1);
}

TEST_F(ConversionRunTest, RenamedDestinationIsWrittenUnderItsNewName) {
    RecordingHost host({Source("song.wav", "x")}, destinations);
    host.renames[destinations + "song.out"] = destinations + "song (2).out";
    Convert(host, 0, 1);
    EXPECT_EQ(ReadAll(destinations + "song (2).out"), "x");
    EXPECT_FALSE(std::filesystem::exists(destinations + "song.out"));
}

TEST_F(ConversionRunTest, ProtectedSourceIsReportedWithTheDestination) {
    // The prefix makes RawReader raise kProtectedWma and still copy the bytes, so the row fails
    // through the recorded problem and not through a reader code.
    const RecordingHost host = Run({Source("protected_a.wma")});
    EXPECT_EQ(host.problems,
              std::vector<std::string>{"Protected WMA file cannot convert '" + destinations + "protected_a.out'."});
}

TEST_F(ConversionRunTest, CancelStopsAfterTheCurrentBlockAndKeepsTheDestination) {
    const std::string destination = destinations + "slow_a.out";
    std::ofstream(destination) << "existing";
    // The flag is global and stays set after an earlier slow reader, so it has to be cleared
    // before the run starts.
    slowReaderStarted = false;
    // 4000 bytes at 4 per block and 20 ms a block would take at least 20 seconds, which leaves
    // ample time to cancel in the middle of the file.
    RecordingHost host({Source("slow_a.wav", std::string(4000, 'x')), Source("next.wav")}, destinations);
    ConversionSetup setup;
    setup.settings.outputFormat = 0;
    setup.readers = &TestReaders();
    setup.writers = &TestWriters();
    ConversionRun run(false, 4000, host, dispatcher, setup);
    PumpUntilDone(run, dispatcher, [&] {
        if (slowReaderStarted) run.Terminate();
    });
    EXPECT_EQ(ReadAll(destination), "existing");
    EXPECT_FALSE(std::filesystem::exists(destinations + "next.out"));
    EXPECT_TRUE(FolderIsEmpty(temporaryFolder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destinations), {}), 1) << "no temporary file stays";
    EXPECT_TRUE(host.problems.empty());
    EXPECT_EQ(host.selectedRows, std::vector<int>{0});
    // A cancelled run ends showing how far it came, never a full bar.
    EXPECT_NE(host.titles.back(), "XRQ 100% Converted");
}

// Rows that do not convert: each has its line, and the destination folder
// holds afterwards exactly what it held before.
TEST_F(ConversionRunTest, RowsThatDoNotConvertLeaveTheDestinationAsItWas) {
    struct Case {
        std::string what;
        std::string source;
        std::uint8_t target;
        bool existing;  // the destination exists with "old"
        bool mayReplace;
        bool refused;      // the host refuses the row
        bool toSource;     // the destination is renamed to the source itself
        std::string line;  // <dst> and <src> stand for the paths
    };
    const std::vector<Case> cases = {
        {"refused by the plan", "a.wav", 0, true, true, true, false, "refused: <src>"},
        {"its own destination", "b.wav", 0, false, true, false, true,
         "'<src>' was not converted: it would replace itself."},
        {"an existing file not to be replaced", "c.wav", 0, true, false, false, false,
         "'<dst>' exists and was not replaced."},
        {"a writer that cannot finish", "d.wav", 3, true, true, false, false, "Unable to write to '<dst>'."},
        {"a WAV file past its size fields", "e.wav", 4, true, true, false, false,
         "'<dst>' was not written: a WAV file cannot hold more than 4 GB."},
        {"protected content", "protected_f.wma", 0, true, true, false, false,
         "Protected WMA file cannot convert '<dst>'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The content is 16 bytes, twice the 8 that writer 4 has room for, and equals the run
        // total given to Convert().
        const std::string source = Source(c.source, "sixteen bytes..!");
        const std::string destination = c.toSource ? source : destinations + PathWithoutExtension(c.source) + ".out";
        if (c.existing) std::ofstream(destination) << "old";
        RecordingHost host({source}, destinations);
        if (c.refused) host.refusals[0] = "refused: " + source;
        if (c.toSource) host.renames[destinations + "b.out"] = source;
        host.mayReplace = c.mayReplace;
        const auto before = std::distance(std::filesystem::directory_iterator(destinations), {});
        Convert(host, c.target, 16);
        std::string line = c.line;
        for (const auto& [key, value] :
             {std::pair{std::string("<dst>"), destination}, std::pair{std::string("<src>"), source}})
            if (const auto at = line.find(key); at != std::string::npos) line.replace(at, key.size(), value);
        EXPECT_EQ(host.problems, std::vector<std::string>{line});
        EXPECT_TRUE(host.convertedRows.empty());
        EXPECT_EQ(host.convertedCaptions.back(), "Converted 0 of 1");
        EXPECT_EQ(ReadAll(source), "sixteen bytes..!");
        if (c.existing) {
            EXPECT_EQ(ReadAll(destination), "old");
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(destinations), {}), before);
        // Clears the destination for the next case. For the renamed row this is the source itself,
        // so the source has to be read before. A destination that does not exist is no error for
        // remove().
        std::filesystem::remove(destination);
    }
}

TEST_F(ConversionRunTest, EmptyListEndsAtOnceWithAFullBar) {
    const RecordingHost host = Run({}, 0, 0);
    EXPECT_EQ(host.convertedCaptions, std::vector<std::string>{"Converted 0 of 0"});
    EXPECT_EQ(host.titles, std::vector<std::string>{"XRQ 100% Converted"});
    EXPECT_EQ(host.totalBar, 259);
    EXPECT_TRUE(host.writingCaptions.empty());
}

TEST_F(ConversionRunTest, OverlongPathIsRefusedNotCut) {
    // The name alone has kMaxPathLength characters, so the path is over the limit whatever the
    // folder. The file is not created: the refusal has to come from the length.
    const std::string longName = sources + std::string(kMaxPathLength, 'a') + ".wav";
    const RecordingHost host = Run({longName, Source("fine.wav")});
    EXPECT_EQ(host.problems, std::vector<std::string>{"Path too long to convert '" + longName + "'."});
    EXPECT_TRUE(std::filesystem::exists(destinations + "fine.out"));
}

// A clock that moves on by a fixed step every time it is read.
class SteppingRun : public ConversionRun {
public:
    // Passing true leaves the start to the caller. A worker started by the base constructor could
    // ask for the time before this class's clock is in place.
    SteppingRun(ConversionHost& host, MainThreadDispatcher& dispatcher, ConversionSetup setup, std::uint32_t stepMs)
        : ConversionRun(true, 4000, host, dispatcher, setup), stepMs_(stepMs) {}
    // The worker calls TickCount() on this object, so it must have ended before the members and
    // the override go away. Waiting in the base destructor would be too late.
    ~SteppingRun() override { WaitFor(); }

protected:
    std::uint32_t TickCount() const override { return now_ += stepMs_; }

private:
    std::uint32_t stepMs_;
    mutable std::uint32_t now_ = 0;
};

TEST_F(ConversionRunTest, ProgressIsThrottledAndTheEstimateWaitsFiveSeconds) {
    ConversionSetup setup;
    setup.settings.outputFormat = 0;
    setup.readers = &TestReaders();
    setup.writers = &TestWriters();
    const std::string source = Source("slow_b.wav", std::string(40, 'x'));  // 10 blocks

    RecordingHost quick({source}, destinations);
    {
        // A step of 0 keeps the clock at 0, so no throttle interval ever passes. The inner scope
        // ends the run before the host's lists are read.
        SteppingRun run(quick, dispatcher, setup, 0);
        run.Start();
        PumpUntilDone(run, dispatcher);
    }
    // Only the row's start, its end and the run's end: no update in between.
    EXPECT_EQ(quick.titles.size(), 3u);
    EXPECT_TRUE(quick.timeRemaining.empty());

    RecordingHost slow({source}, destinations);
    {
        // Each reading is one second later than the last, so the five seconds before the first
        // estimate pass within a few readings.
        SteppingRun run(slow, dispatcher, setup, 1000);
        run.Start();
        PumpUntilDone(run, dispatcher);
    }
    ASSERT_FALSE(slow.timeRemaining.empty());
    EXPECT_THAT(slow.timeRemaining.front(), ::testing::MatchesRegex("Time Remaining : [0-9]+:[0-9][0-9]\\.[0-9][0-9]"));
    EXPECT_GT(slow.maxFileBar, 0);
    EXPECT_LT(slow.maxFileBar, 259);
}

TEST(ProgressArithmetic, WorkedUpdate) {
    // The file is at 50 of 200, 25 percent, and 25 * 259 / 100 gives 64. The run is at 300 + 50 of
    // 800, cut to 43 percent before scaling, which gives 111; scaling 350 / 800 directly would
    // give 113. The title turns 111 back into 42 percent.
    const ProgressUpdate update = ComputeProgress(200, 50, 200, 300, 800);
    EXPECT_EQ(update.filePosition, 64);
    EXPECT_EQ(update.fileBytesDone, 50);
    EXPECT_EQ(update.totalPosition, 111);
    EXPECT_EQ(ProgressTitle(update.totalPosition), "XRQ 42% Converted");
    // 10999 ms count as 10 whole seconds. They covered 350 of 800 bytes, so the other 450 take 10
    // * 450 / 350 = 12.8 seconds, cut to 12.
    EXPECT_EQ(ComputeSecondsRemaining(10999, 800, 350), 12);
}

TEST(ProgressArithmetic, EdgesOfTheScale) {
    EXPECT_EQ(TimeRemainingText(3725), "Time Remaining : 1:02.05");
    EXPECT_EQ(TimeRemainingText(0), "Time Remaining : 0:00.00");
    EXPECT_EQ(ProgressTitle(259), "XRQ 100% Converted");
    // A reader without a total counts as total 1; a run total of 0 as 1.
    EXPECT_EQ(ComputeProgress(0, 0, 10, 0, 100).filePosition, 0);
    // 15 bytes against a total of 1 are 1500 percent: the position is not held to the length of
    // the bar.
    EXPECT_GT(ComputeProgress(10, 10, 10, 5, 0).totalPosition, 259);
    // Totals above 4 GB stay exact.
    const std::int64_t sixGB = 6LL << 30;
    // Half of this 6 GB file plus the 6 GB before it make 9 of 12 GB, which is 75 percent.
    EXPECT_EQ(ComputeProgress(100, 50, sixGB, sixGB, 2 * sixGB).totalPosition, 75 * 259 / 100);
}

}  // namespace
}  // namespace kestrov::test
