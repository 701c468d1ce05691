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
// line: exit status, whether all of it was UTF-8, whether every redraw fitted.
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
seen = []
for line in text.replace("\r\n", "\n").split("\n"):
    parts = line.split("\r\x1b[K")
    for part in parts:
        if "% Converted" in part and len(part) > cols - 1:
            fits = False
    shown = parts[-1]
    counts = re.match(r"[0-9]+% Converted  Converted [0-9]+ of [0-9]+", shown)
    seen.append(counts.group(0) if counts else shown)
print(p.returncode, utf8, fits)
print("\n".join(seen).rstrip("\n"))
)";

class TerminalDisplay : public ::testing::Test {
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
// below them and never cut inside a character, at one and at several files
// at once. The file lines come in the order of the batch.
TEST_F(TerminalDisplay, FileLinesStandAboveTheProgressLine) {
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
        std::string expected = "0 True True\n";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string destination = out + "/" + names[i].substr(0, names[i].size() - 4) + ".flac";
            expected += "Converted " + std::to_string(i + 1) + " of 4: '" + destination + "'\n";
            EXPECT_TRUE(FlacSaysWhole(destination)) << destination;
        }
        expected += "100% Converted  Converted 4 of 4\nAll files have now been converted.\n";
        EXPECT_EQ(r.output, expected);
    }
}

}  // namespace
}  // namespace kestrov
