// The run with several rows at once, through the test readers and writers:
// what the host sees stays in row order whatever order the rows end in.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/run/ConversionRun.h"
#include "support/Paths.h"
#include "tests/engine/run/RunFixtures.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {
namespace {

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class RowsAtOnce : public ::testing::Test {
protected:
    RowsAtOnce()
        : sources(folder.MakeFolder("in") + "/"), destinations(folder.MakeFolder("out") + "/"),
          temporaryFolder(folder.MakeFolder("tmp")), tmpdir("TMPDIR", temporaryFolder) {}

    std::string Source(const std::string& name, const std::string& content) {
        std::ofstream(sources + name, std::ios::binary) << content;
        totalBytes += static_cast<std::int64_t>(content.size());
        return sources + name;
    }

    ConversionSetup SetupFor(int filesAtOnce) const {
        ConversionSetup setup;
        setup.settings.outputFormat = 0;
        setup.readers = &TestReaders();
        setup.writers = &TestWriters();
        setup.filesAtOnce = filesAtOnce;
        return setup;
    }

    void Convert(RecordingHost& host, int filesAtOnce) {
        ConversionRun run(false, totalBytes, host, dispatcher, SetupFor(filesAtOnce));
        PumpUntilDone(run, dispatcher);
    }

    TestFolder folder;
    std::string sources;
    std::string destinations;
    std::string temporaryFolder;
    ScopedEnvironment tmpdir;
    QueuedDispatcher dispatcher;
    std::int64_t totalBytes = 0;
};

// A long first row and short later ones, some of which fail: the later rows
// end first, yet their lines, their ends and the count come in row order,
// and the bars never go back.
TEST_F(RowsAtOnce, LinesAndEndsComeInRowOrderWhenLaterRowsEndFirst) {
    std::vector<std::string> rows = {Source("slow_first.wav", std::string(400, 'f'))};  // 2 s
    std::vector<std::string> expectedLines;
    std::vector<int> expectedConverted = {0};
    for (int i = 1; i < 16; ++i) {
        const std::string content(4000, static_cast<char>('a' + i));
        switch (i % 4) {
        case 1:
            rows.push_back(Source("code1_" + std::to_string(i) + ".wav", content));
            expectedLines.push_back("Unable to load CODEC to convert '" + rows.back() + "'.");
            break;
        case 2:
            rows.push_back(Source("throw_" + std::to_string(i) + ".wax", content));
            expectedLines.push_back("Unexpected error whilst converting '" + rows.back() + "'.");
            break;
        default:
            rows.push_back(Source("good" + std::to_string(i) + ".wav", content));
            expectedConverted.push_back(i);
            break;
        }
    }
    RecordingHost host(rows, destinations);
    host.refusals[7] = "refused: seven";
    expectedLines.insert(expectedLines.begin() + 4, "refused: seven");  // after rows 1, 2, 5 and 6
    expectedConverted.erase(std::find(expectedConverted.begin(), expectedConverted.end(), 7));
    Convert(host, 8);

    EXPECT_EQ(host.problems, expectedLines);
    std::vector<int> everyRow(16);
    std::iota(everyRow.begin(), everyRow.end(), 0);
    EXPECT_EQ(host.finishedRows, everyRow);
    EXPECT_EQ(host.convertedRows, expectedConverted);
    EXPECT_GT(host.mostRunning, 1);
    EXPECT_EQ(ReadAll(destinations + "slow_first.out"), std::string(400, 'f'));
    EXPECT_EQ(ReadAll(destinations + "good3.out"), std::string(4000, 'd'));

    ASSERT_FALSE(host.totalBars.empty());
    EXPECT_TRUE(std::is_sorted(host.totalBars.begin(), host.totalBars.end()))
        << ::testing::PrintToString(host.totalBars);
    EXPECT_EQ(host.totalBars.back(), 259);
    // While the first row still ran, the bar already held the rows that had ended.
    EXPECT_TRUE(std::any_of(host.totalBars.begin(), host.totalBars.end(), [](int bar) {
        return bar >= 200 && bar < 259;
    })) << ::testing::PrintToString(host.totalBars);
    std::vector<int> counts;
    for (const std::string& caption : host.convertedCaptions) counts.push_back(std::stoi(caption.substr(10)));
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(host.convertedCaptions.back(), "Converted " + std::to_string(expectedConverted.size()) + " of 16");
    std::vector<int> percents;
    for (const std::string& title : host.titles) percents.push_back(std::stoi(title.substr(4)));
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(host.selectedRows.front(), 0);
    EXPECT_EQ(host.selectedRows.back(), 15);
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder));
}

// Two rows that would write one file: the later waits for the earlier, so
// the outcome is that of one after the other. The earlier is slow: without
// the wait the later would end first and be overwritten or kept out.
TEST_F(RowsAtOnce, RowsOfOneDestinationConvertOneAfterTheOther) {
    struct Case {
        bool mayReplace;
        std::string content;
        std::vector<std::string> lines;  // <dst> stands for the destination
    };
    const std::vector<Case> cases = {
        {true, "later", {}},
        {false, std::string(40, 'e'), {"'<dst>' exists and was not replaced."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mayReplace);
        const std::string destination = destinations + "same.out";
        std::filesystem::remove(destination);
        RecordingHost host({Source("slow_earlier.wav", std::string(40, 'e')), Source("later.wav", "later")},
                           destinations);
        host.renames[destinations + "slow_earlier.out"] = destination;
        host.renames[destinations + "later.out"] = destination;
        host.mayReplace = c.mayReplace;
        Convert(host, 8);
        EXPECT_EQ(ReadAll(destination), c.content);
        std::vector<std::string> lines;
        for (std::string line : c.lines) lines.push_back(line.replace(line.find("<dst>"), 5, destination));
        EXPECT_EQ(host.problems, lines);
        EXPECT_EQ(FolderNames(destinations), std::vector<std::string>{"same.out"});
    }
}

// Cancel: every running row stops after its block, its temporary output
// goes, an existing destination stays, and no further row starts.
TEST_F(RowsAtOnce, CancelStopsEveryRunningRowAndStartsNoOther) {
    std::vector<std::string> rows;
    for (int i = 0; i < 4; ++i) rows.push_back(Source("slow_" + std::to_string(i) + ".wav", std::string(4000, 'x')));
    for (int i = 0; i < 4; ++i) rows.push_back(Source("quick" + std::to_string(i) + ".wav", "quick"));
    std::ofstream(destinations + "slow_2.out") << "existing";
    slowReaderStarted = false;
    RecordingHost host(rows, destinations);
    ConversionRun run(false, totalBytes, host, dispatcher, SetupFor(4));
    PumpUntilDone(run, dispatcher, [&] {
        if (slowReaderStarted) run.Terminate();
    });
    EXPECT_EQ(FolderNames(destinations), std::vector<std::string>{"slow_2.out"});
    EXPECT_EQ(ReadAll(destinations + "slow_2.out"), "existing");
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder));
    EXPECT_TRUE(host.problems.empty());
    EXPECT_TRUE(host.convertedRows.empty());
    EXPECT_THAT(host.finishedRows, ::testing::Each(::testing::Lt(4)));
    EXPECT_EQ(host.titles.back(), "XRQ 100% Converted");
}

// A host call that throws (here the first problem line, out of memory)
// stops the run as a cancel does: the running rows stop and leave nothing,
// every row thread is joined, and the front end's loop sees the run end.
TEST_F(RowsAtOnce, AHostThatThrowsEndsTheRunAsCancelled) {
    class ThrowingHost : public RecordingHost {
    public:
        using RecordingHost::RecordingHost;
        void AddRowProblem(const RowProblemReport&) override { throw std::bad_alloc(); }
    };
    std::vector<std::string> rows = {Source("code1_first.wav", "x")};
    for (int i = 0; i < 4; ++i) rows.push_back(Source("slow_" + std::to_string(i) + ".wav", std::string(4000, 'x')));
    ThrowingHost host(rows, destinations);
    {
        ConversionRun run(false, totalBytes, host, dispatcher, SetupFor(4));
        PumpUntilDone(run, dispatcher);
        EXPECT_TRUE(run.HostFailed());
    }
    EXPECT_TRUE(host.finishedRows.empty());
    EXPECT_TRUE(std::filesystem::is_empty(destinations));
    EXPECT_TRUE(std::filesystem::is_empty(temporaryFolder));
    EXPECT_EQ(host.titles.back(), "XRQ 100% Converted");
}

// A clock that stands still until the test lets it run: a run that waits for
// time to pass before it hands over its last rows never ends with it.
class StillClockRun : public ConversionRun {
public:
    StillClockRun(std::int64_t totalBytes, ConversionHost& host, MainThreadDispatcher& dispatcher,
                  ConversionSetup setup)
        : ConversionRun(true, totalBytes, host, dispatcher, std::move(setup)) {}
    ~StillClockRun() override { WaitFor(); }
    void LetTimePass() { moving_.store(true); }

protected:
    std::uint32_t TickCount() const override { return moving_.load() ? now_ += 1000 : 0; }

private:
    std::atomic<bool> moving_{false};
    mutable std::atomic<std::uint32_t> now_{0};
};

// The run ends as soon as its last row is done, at any number at once, also
// after a cancel: the throttle of what is shown never holds back the end.
TEST_F(RowsAtOnce, TheRunEndsWithItsLastRowWithoutWaitingForTheClock) {
    struct Case {
        int filesAtOnce;
        int rows;
        bool cancel;
    };
    for (const Case c :
         {Case{2, 1, false}, Case{2, 5, false}, Case{8, 3, false}, Case{8, 20, false}, Case{4, 8, true}}) {
        SCOPED_TRACE(::testing::Message()
                     << c.filesAtOnce << " at once, " << c.rows << " rows" << (c.cancel ? ", cancelled" : ""));
        std::filesystem::remove_all(destinations);
        std::filesystem::create_directories(destinations);
        std::vector<std::string> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back(Source((c.cancel ? "slow_" : "row") + std::to_string(i) + ".wav", std::string(400, 'x')));
        slowReaderStarted = false;
        RecordingHost host(rows, destinations);
        StillClockRun run(totalBytes, host, dispatcher, SetupFor(c.filesAtOnce));
        run.Start();  // once its clock is in place
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool waitedForTheClock = false;
        PumpUntilDone(run, dispatcher, [&] {
            if (c.cancel && slowReaderStarted) run.Terminate();
            if (!waitedForTheClock && std::chrono::steady_clock::now() > giveUp) {
                waitedForTheClock = true;
                run.LetTimePass();
            }
        });
        EXPECT_FALSE(waitedForTheClock);
        EXPECT_EQ(host.titles.back(), "XRQ 100% Converted");
        if (c.cancel) {
            EXPECT_TRUE(host.convertedRows.empty());
            continue;
        }
        EXPECT_EQ(static_cast<int>(host.convertedRows.size()), c.rows);
        EXPECT_EQ(host.convertedCaptions.back(),
                  "Converted " + std::to_string(c.rows) + " of " + std::to_string(c.rows));
        EXPECT_EQ(host.selectedRows.back(), c.rows - 1);
    }
}

TEST(FilesAtOnce, DefaultIsTheCoresThisProcessMayUse) {
    cpu_set_t cores;
    ASSERT_EQ(sched_getaffinity(0, sizeof cores, &cores), 0);
    EXPECT_EQ(DefaultFilesAtOnce(), std::clamp(CPU_COUNT(&cores), 1, 64));
}

}  // namespace
}  // namespace kestrov::test
