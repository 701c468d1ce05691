// A converted copy of a library kept in step through the real kestrov-convert:
// --update converts again only what changed since (a later time, new tags, a
// source replaced by an older file, other settings), and --prune drops the
// outputs whose source is gone, to a scratch Trash or for good, never a
// stranger's file or anything behind a link. Outputs read by ffprobe, the
// report by python3's json, the Trash by its own files.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;
using test::ShellQuote;
using test::merged::Shell;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAre;

void Flac(const std::string& path, const std::string& title) {
    const auto r = Shell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=0.4 -metadata title=" +
                         ShellQuote(title) + " " + ShellQuote(path));
    ASSERT_EQ(r.status, 0) << r.output;
}

std::string Probe(const std::string& path, const std::string& entries) {
    auto r = Shell("ffprobe -v error -select_streams a:0 -show_entries " + entries + " -of default=nw=1:nk=1 " +
                   ShellQuote(path));
    while (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r.output;
}

std::int64_t ModifiedNs(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

// Each report row as "NAME STATUS REASON", NAME the destination's file name, as python3's json reads them.
std::vector<std::string> ReportRows(const std::string& report) {
    const auto r = Shell("python3 -c " +
                         ShellQuote("import json, os, sys\n"
                                    "for line in open(sys.argv[1]):\n"
                                    "    row = json.loads(line)\n"
                                    "    print(os.path.basename(row['destination']), row['status'], row['reason'])\n") +
                         " " + ShellQuote(report));
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = r.output.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(r.output.substr(start, end - start));
    return rows;
}

// A library of three FLAC files, one in a folder, converted to MP3 into out.
class UpdatePrune : public testing::Test {
protected:
    void SetUp() override {
        folder_.MakeFolder("lib/album");
        Flac(lib_ + "/album/one.flac", "One");
        Flac(lib_ + "/two.flac", "Two");
        Flac(lib_ + "/three.flac", "Three");
        if (HasFatalFailure()) return;
        const auto r = Convert("");
        ASSERT_EQ(r.status, 0) << r.output;
    }

    // kestrov-convert -t mp3 -o out lib with options, its HOME and data folder
    // in the scratch folder, in a folder of its own (which it must leave empty).
    test::ShellResult Convert(const std::string& options, const std::string& dataHome = {}) const {
        return Shell("cd " + ShellQuote(cwd_) + " && HOME=" + ShellQuote(home_) + " XDG_DATA_HOME=" +
                     ShellQuote(dataHome.empty() ? dataHome_ : dataHome) + " " + ShellQuote(KESTROV_CONVERT) +
                     " -t mp3 " + options + " -o " + ShellQuote(out_) + " " + ShellQuote(lib_) + " </dev/null");
    }
    std::string Out(const std::string& name) const { return out_ + "/" + name; }

    test::TestFolder folder_;
    const std::string lib_ = folder_ / "lib";
    const std::string out_ = folder_ / "out";
    const std::string home_ = folder_.MakeFolder("home");
    const std::string dataHome_ = home_ + "/data";
    const std::string cwd_ = folder_.MakeFolder("cwd");
    const std::string report_ = folder_ / "report.jsonl";
};

TEST_F(UpdatePrune, UpdateConvertsAgainOnlyTheSourcesThatChanged) {
    const std::vector<std::string> outputs = {Out("album/one.mp3"), Out("two.mp3"), Out("three.mp3")};
    auto times = [&] {
        std::vector<std::int64_t> all;
        for (const std::string& output : outputs) all.push_back(ModifiedNs(output));
        return all;
    };

    // Nothing changed: nothing converts, and the end line counts them.
    auto before = times();
    auto r = Convert("--update --report " + ShellQuote(report_));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("0 converted, 3 up to date."));
    EXPECT_THAT(ReportRows(report_),
                UnorderedElementsAre("one.mp3 skipped up_to_date", "two.mp3 skipped up_to_date",
                                     "three.mp3 skipped up_to_date"));
    EXPECT_EQ(times(), before);

    // A later time, new tags, and a source replaced by an older file (its
    // time alone would say the output is newer): each converts again, alone.
    const struct {
        const char* change;
        std::size_t output;  // the one that converts again
        const char* title;   // its title afterwards
    } changes[] = {
        {"touch lib/two.flac", 1, "Two"},
        {"metaflac --remove-tag=TITLE --set-tag=TITLE=Retagged lib/three.flac", 2, "Retagged"},
        {"touch -d 2001-01-01 lib/album/one.flac", 0, "One"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        ASSERT_EQ(Shell("cd " + ShellQuote(folder_.Path()) + " && " + change.change).status, 0);
        before = times();
        r = Convert("--update --report " + ShellQuote(report_));
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("1 converted, 2 up to date."));
        const auto after = times();
        for (std::size_t i = 0; i < outputs.size(); ++i)
            EXPECT_EQ(after[i] != before[i], i == change.output) << outputs[i];
        EXPECT_EQ(Probe(outputs[change.output], "format_tags=title"), change.title);
    }
    EXPECT_THAT(
        ReportRows(report_),
        UnorderedElementsAre("one.mp3 converted None", "two.mp3 skipped up_to_date", "three.mp3 skipped up_to_date"));

    // Another bit rate: every output converts again, at that rate.
    r = Convert("--update --mp3-bitrate 128");
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& output : outputs) EXPECT_EQ(Probe(output, "stream=bit_rate"), "128000") << output;
    // And without --update an existing destination stays as it is, whatever changed.
    before = times();
    r = Convert("");
    EXPECT_THAT(r.output, HasSubstr("Skipped '" + outputs[1] + "': it exists."));
    EXPECT_EQ(times(), before);
    // --overwrite wins over --update.
    r = Convert("--update --overwrite --mp3-bitrate 128");
    EXPECT_EQ(r.status, 0) << r.output;
    for (std::size_t i = 0; i < outputs.size(); ++i) EXPECT_NE(ModifiedNs(outputs[i]), before[i]) << outputs[i];
}

TEST_F(UpdatePrune, UpdateTellsTheSourceAnOutputWasMadeOfByItsRecord) {
    // The same library through a linked folder: the same files, up to date.
    const std::string link = folder_ / "library-link";
    fs::create_symlink(lib_, link);
    auto r = Shell(ShellQuote(KESTROV_CONVERT) + " -t mp3 --update -o " + ShellQuote(out_) + " " + ShellQuote(link) +
                   " </dev/null");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("0 converted, 3 up to date."));

    // Another source in the place of one, older than its output: the output is not its.
    fs::remove(lib_ + "/two.flac");
    const auto made = Shell("ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.4 -metadata title=Wave " +
                            ShellQuote(lib_ + "/two.wav") + " && touch -d 2001-01-01 " + ShellQuote(lib_ + "/two.wav"));
    ASSERT_EQ(made.status, 0) << made.output;
    r = Convert("--update");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("1 converted, 2 up to date."));
    EXPECT_EQ(Probe(Out("two.mp3"), "format_tags=title"), "Wave");
}

TEST_F(UpdatePrune, UpdateJudgesADestinationWithoutARecordByTimesAlone) {
    // Files of the user's at the destinations: one newer than its source, one
    // older; a link in the third place is no file to judge.
    const std::string stranger = "not an mp3 of ours\n";
    for (const char* name : {"two.mp3", "three.mp3"}) {
        fs::remove(Out(name));
        std::ofstream(Out(name), std::ios::binary) << stranger;
    }
    ASSERT_EQ(Shell("touch -d 2001-01-01 " + ShellQuote(Out("three.mp3"))).status, 0);
    const std::string elsewhere = folder_.WriteFile("elsewhere.txt", "kept\n");
    fs::remove(Out("album/one.mp3"));
    fs::create_symlink(elsewhere, Out("album/one.mp3"));
    ASSERT_EQ(Shell("touch " + ShellQuote(lib_ + "/album/one.flac")).status, 0);

    const auto r = Convert("--update --report " + ShellQuote(report_));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(
        ReportRows(report_),
        UnorderedElementsAre("one.mp3 skipped exists", "two.mp3 skipped up_to_date", "three.mp3 converted None"));
    EXPECT_EQ(test::ReadAll(Out("two.mp3")), stranger);
    EXPECT_EQ(Probe(Out("three.mp3"), "stream=codec_name"), "mp3");
    EXPECT_TRUE(fs::is_symlink(Out("album/one.mp3")));
    EXPECT_EQ(test::ReadAll(elsewhere), "kept\n");
}

TEST_F(UpdatePrune, PruneMovesTheOutputsOfGoneSourcesToTheTrash) {
    // Beside the output that loses its source: a stranger's file, a link to
    // an output elsewhere whose source is gone too, a linked folder holding
    // such an output, and an output of another library whose folder is not
    // a SOURCE of the run (an unmounted disk looks like that).
    const std::string stranger = folder_.WriteFile("out/stranger.mp3", "mine\n");
    folder_.MakeFolder("other");
    Flac(folder_ / "other/gone.flac", "Gone");
    const std::string elsewhere = folder_ / "elsewhere";
    for (const std::string& run : {"-o " + ShellQuote(elsewhere) + " " + ShellQuote(lib_ + "/album"),
                                   "-o " + ShellQuote(out_) + " " + ShellQuote(folder_ / "other")}) {
        const auto made = Shell(ShellQuote(KESTROV_CONVERT) + " -q -t mp3 " + run + " </dev/null");
        ASSERT_EQ(made.status, 0) << made.output;
    }
    fs::create_symlink(elsewhere + "/one.mp3", Out("link.mp3"));
    fs::create_symlink(elsewhere, Out("linked-folder"));
    fs::remove_all(folder_ / "other");
    fs::remove(lib_ + "/album/one.flac");
    const std::string pruned = Out("album/one.mp3");
    const std::string source = lib_ + "/album/one.flac";
    const std::string moved = "Moved '" + pruned + "' to the Trash: its source '" + source + "' is gone.";

    // A dry run and another share than the first say or do nothing more.
    auto r = Convert("--prune --dry-run");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Would move '" + pruned + "' to the Trash: its source '" + source + "' is gone."));
    r = Convert("--prune --shard 1/2");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(pruned));

    // The Trash below the destination folder, as with -o ~.
    const std::string dataHome = Out(".local/share");
    r = Convert("--prune --report " + ShellQuote(report_), dataHome);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr(moved));
    EXPECT_FALSE(fs::exists(pruned));
    EXPECT_FALSE(fs::exists(Out("album"))) << "the folder it left empty stays";
    const std::string trash = dataHome + "/Trash";
    EXPECT_EQ(Probe(trash + "/files/one.mp3", "format_tags=title"), "One");
    EXPECT_THAT(test::ReadAll(trash + "/info/one.mp3.trashinfo"), HasSubstr("\nPath=" + pruned + "\n"));
    EXPECT_THAT(ReportRows(report_),
                UnorderedElementsAre("two.mp3 skipped exists", "three.mp3 skipped exists", "one.mp3 pruned None"));
    // Never touched: the stranger, the links and what they lead to, the other library's output.
    EXPECT_EQ(test::ReadAll(stranger), "mine\n");
    EXPECT_TRUE(fs::is_symlink(Out("link.mp3")));
    EXPECT_TRUE(fs::is_symlink(Out("linked-folder")));
    EXPECT_TRUE(fs::exists(elsewhere + "/one.mp3"));
    EXPECT_TRUE(fs::exists(Out("gone.mp3")));
    EXPECT_TRUE(fs::is_empty(cwd_));
    // Once pruned, nothing is left to prune: not in the Trash either.
    r = Convert("--prune", dataHome);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, Not(HasSubstr("Moved")));
}

TEST_F(UpdatePrune, PruneDeleteDeletesAndAnUnusableTrashLosesNothing) {
    // A name that is not UTF-8 goes to no Trash, where names are texts.
    const std::string odd = "odd\xff";
    Flac(lib_ + "/" + odd + ".flac", "Odd");
    ASSERT_EQ(Convert("-q").status, 0);
    fs::remove(lib_ + "/" + odd + ".flac");
    auto r = Convert("--prune");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("Unable to move '" + Out(odd + ".mp3") +
                          "' to the Trash: its name is not valid UTF-8 (--prune=delete deletes it)."));
    EXPECT_EQ(Probe(Out(odd + ".mp3"), "format_tags=title"), "Odd");

    fs::remove(lib_ + "/two.flac");
    // A data folder that cannot be made: the output stays, nothing lands in
    // the current folder, and the run fails.
    const std::string blocker = folder_.WriteFile("blocker", "");
    r = Convert("--prune", blocker + "/data");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("Unable to move '" + Out("two.mp3") + "' to the Trash: the Trash folder cannot be made."));
    EXPECT_TRUE(fs::exists(Out("two.mp3")));
    EXPECT_TRUE(fs::is_empty(cwd_));

    r = Convert("--prune=delete");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_THAT(r.output, HasSubstr("Deleted '" + Out("two.mp3") + "': its source '" + lib_ + "/two.flac' is gone."));
    EXPECT_FALSE(fs::exists(Out("two.mp3")));
    EXPECT_FALSE(fs::exists(Out(odd + ".mp3")));
    EXPECT_FALSE(fs::exists(dataHome_));
    EXPECT_TRUE(fs::exists(Out("three.mp3")));
}

TEST_F(UpdatePrune, ACancelledRunPrunesNothing) {
    fs::remove(lib_ + "/two.flac");
    const auto made = Shell("ffmpeg -nostdin -v error -f lavfi -i sine=duration=300 -c:a pcm_s16le " +
                            ShellQuote(lib_ + "/long.wav"));
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string log = folder_ / "log";
    const pid_t pid = test::Spawn({KESTROV_CONVERT, "-j", "1", "-t", "mp3", "--prune=delete", "-o", out_, lib_}, log);
    ASSERT_GT(pid, 0);
    const auto started = std::chrono::steady_clock::now();
    auto writing = [&] {
        for (const auto& entry : fs::directory_iterator(out_))
            if (entry.path().filename().string().rfind(".KVT-", 0) == 0) return true;
        return false;
    };
    while (!writing() && std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_EQ(WEXITSTATUS(status), 130) << test::ReadAll(log);
    EXPECT_TRUE(fs::exists(Out("two.mp3")));
}

TEST(UpdatePruneUsage, PruneWithoutADestinationFolderIsBadUsage) {
    const struct {
        const char* arguments;
        const char* line;
    } cases[] = {
        {"--prune x.wav", "--prune needs -o DIR: it prunes only below the destination folder"},
        {"--prune=all -o out x.wav", "invalid value 'all' for --prune (trash or delete)"},
        {"--update=yes x.wav", "option '--update' takes no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto r = test::merged::Convert(c.arguments);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_THAT(r.output, HasSubstr(c.line));
    }
}

}  // namespace
}  // namespace kestrov
