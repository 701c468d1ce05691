// What kestrov-convert tells a user: the lines on a terminal (run under a
// pseudo-terminal made by python's pty module), the last line's counts and
// the causes its problem lines name. The outputs are checked by flac.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;
using ::testing::HasSubstr;

// Runs kestrov-convert with its standard error on a pseudo-terminal COLUMNS
// wide and prints what a user sees: each line as it stands once every redraw
// ("\r\033[K") of it is done, a progress line only up to its counts. First
// line: exit status, whether all of it was UTF-8, whether every redraw fitted,
// whether no redraw counted a running file as converted too.
constexpr char kOnTerminal[] = R"(import os, pty, re, sys, fcntl, termios, struct, subprocess
cols = int(sys.argv[1])
master, slave = pty.openpty()
fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, cols, 0, 0))
p = subprocess.Popen(sys.argv[2:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
data = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    data += chunk
p.wait()
try:
    text = data.decode("utf-8")
    utf8 = True
except UnicodeDecodeError:
    text = data.decode("utf-8", "replace")
    utf8 = False
fits = True
counted = True
seen = []
for line in text.replace("\r\n", "\n").split("\n"):
    parts = line.split("\r\x1b[K")
    for part in parts:
        if "% Converted" in part and len(part) > cols - 1:
            fits = False
        counts = re.search(r"  Converted ([0-9]+) of ([0-9]+)(  ([0-9]+) running)?", part)
        if counts and int(counts.group(1)) + int(counts.group(4) or 0) > int(counts.group(2)):
            counted = False
    shown = parts[-1]
    counts = re.match(r"[0-9]+% Converted  Converted [0-9]+ of [0-9]+", shown)
    seen.append(counts.group(0) if counts else shown)
print(p.returncode, utf8, fits, counted)
print("\n".join(seen).rstrip("\n"))
)";

class RunLines : public ::testing::Test {
protected:
    std::string Tone(const std::string& name, double seconds) {
        const std::string path = folder / name;
        const auto r = Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(path) + " synth " + std::to_string(seconds) +
                             " sine 440 gain -6");
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }

    // flac's own check of a converted file: whole and decodable.
    bool FlacSaysWhole(const std::string& path) { return Shell("flac -t -s " + ShellQuote(path)).status == 0; }

    test::TestFolder folder;
};

// One line per converted file above the progress line, which is redrawn
// below them, never cut inside a character and never counts a file both as
// converted and as running, at one and at several files at once. The file
// lines come in the order of the batch.
TEST_F(RunLines, FileLinesStandAboveTheProgressLine) {
    // In the order of the batch (by name); the longest file first and last.
    const std::vector<std::string> names = {
        "a \u00e9\u20ac\u00e9\u20ac\u00e9 \u20ac\u20ac\u00e9\u00e9 \u00e9\u20ac\u20ac\u00e9.wav",
        "c.wav",
        "d \u20ac\u00e9\u00e9\u20ac \u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9.wav",
        "\u00e9t\u00e9 \u20ac\u00e9\u20ac \u00e9\u00e9\u00e9 \u20ac\u20ac\u20ac.wav",
    };
    const std::string sources = folder.MakeFolder("in");
    const std::vector<double> seconds = {2.5, 0.3, 0.1, 2.0};
    for (std::size_t i = 0; i < names.size(); ++i) Tone("in/" + names[i], seconds[i]);
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(std::string("-j ") + jobs);
        const std::string out = folder / (std::string("out") + jobs);
        const auto r = Shell("python3 -c " + ShellQuote(kOnTerminal) + " 50 " + ShellQuote(KESTROV_CONVERT) + " -j " +
                             jobs + " -t flac -o " + ShellQuote(out) + " " + ShellQuote(sources));
        std::string expected = "0 True True True\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string destination = out + "/" + names[i].substr(0, names[i].size() - 4) + ".flac";
            expected += "Converted " + std::to_string(i + 1) + " of 4: '" + destination + "'\n";
            EXPECT_TRUE(FlacSaysWhole(destination)) << destination;
        }
        expected += "100% Converted  Converted 4 of 4\nAll files have now been converted.\n";
        EXPECT_EQ(r.output, expected);
    }
}

// Runs as another user where this is root, so that a folder's permissions hold.
std::string AsUser(bool root) {
    return root ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
}

// The last line counts what happened, and the counts add up to the files
// given: all converted, some skipped as existing, some failed in a folder
// this user may not write (its line names the cause).
TEST_F(RunLines, TheLastLineCountsWhatHappened) {
    const bool root = ::geteuid() == 0;
    if (root && Shell("command -v setpriv").status != 0) GTEST_SKIP() << "needs setpriv to run as another user";
    ::chmod(folder.Path().c_str(), 0755);
    const std::string sources = folder.MakeFolder("in");
    folder.MakeFolder("in/open");
    folder.MakeFolder("in/locked");
    const std::vector<std::string> names = {"open/a.wav", "open/b.wav", "open/c.wav", "locked/d.wav", "locked/e.wav"};
    for (const std::string& name : names) Tone("in/" + name, 0.3);
    const std::string out = folder.MakeFolder("out");
    const std::string locked = folder.MakeFolder("out/locked");
    ASSERT_EQ(Shell("chmod -R a+rX " + ShellQuote(sources) + " && chown -R nobody " + ShellQuote(out) + " && chown " +
                    (root ? "root " : "$(id -u) ") + ShellQuote(locked) + " && chmod 555 " + ShellQuote(locked))
                  .status,
              0);
    const std::string run = AsUser(root) + ShellQuote(KESTROV_CONVERT) + " -j 4 -t flac -o " + ShellQuote(out) + " ";

    struct Step {
        std::string what;
        std::string sources;
        std::string lastLine;
        int status;
    };
    const std::vector<Step> steps = {
        {"all converted", sources + "/open", "All files have now been converted.", 0},
        {"some skipped", sources + "/open", "1 converted, 2 skipped.", 0},
        {"some failed", sources, "3 converted, 2 failed; the following problems were encountered:", 1},
        {"all three", sources, "1 converted, 2 skipped, 2 failed; the following problems were encountered:", 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.what == "some skipped") std::filesystem::remove(out + "/b.flac");
        if (step.what == "all three") std::filesystem::remove(out + "/open/a.flac");
        const auto r = Shell(run + ShellQuote(step.sources) + " </dev/null");
        EXPECT_EQ(r.status, step.status) << r.output;
        EXPECT_THAT(r.output, HasSubstr("\n" + step.lastLine + "\n")) << r.output;
        if (step.status != 0) {
            EXPECT_THAT(
                r.output,
                HasSubstr(step.lastLine + "\nUnable to write to the folder '" + locked + "/': permission denied.\n"));
        }
    }
    for (const char* name : {"a", "b", "c", "open/a", "open/b", "open/c"})
        EXPECT_TRUE(FlacSaysWhole(out + "/" + name + ".flac")) << name;
    EXPECT_TRUE(std::filesystem::is_empty(locked));
}

// A write the system refuses names why: past the file size limit (ulimit -f)
// the row fails with "file too large" and leaves nothing; the run goes on.
TEST_F(RunLines, AFailedWriteNamesTheCause) {
    const std::string sources = folder.MakeFolder("in");
    Tone("in/long.wav", 20.0);  // about 3.5 MB as WAV
    Tone("in/short.wav", 0.2);
    const std::string out = folder / "out";
    // 1024 blocks of 1 KB in bash: the short file fits, the long one does not.
    const auto r = Shell("ulimit -f 1024 && " + ShellQuote(KESTROV_CONVERT) + " -j 2 -t wav -o " + ShellQuote(out) +
                         " " + ShellQuote(sources) + " </dev/null");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_THAT(r.output,
                HasSubstr("\n1 converted, 1 failed; the following problems were encountered:\n"
                          "Unable to write to '" +
                          out + "/long.wav': file too large.\n"));
    EXPECT_EQ(Shell("soxi -D " + ShellQuote(out + "/short.wav")).output, "0.200000\n");
    EXPECT_EQ(Shell("ls -A " + ShellQuote(out)).output, "short.wav\n");
}

}  // namespace
}  // namespace kestrov
