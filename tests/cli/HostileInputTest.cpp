// Hostile and odd files through the real kestrov-convert, each beside a good
// one: no signal, the run ends in a few seconds, the good file converts and
// ffprobe reads it, the odd one gets its line or converts too, and nothing
// is left behind.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

namespace fs = std::filesystem;

// A shell command in the source folder; fails the test when it fails.
void InFolder(const std::string& folder, const std::string& command) {
    const test::ShellResult made = test::RunShell("cd " + test::ShellQuote(folder) + " && (" + command + ") 2>&1");
    ASSERT_EQ(made.status, 0) << command << "\n" << made.output;
}

// A short sine as WAV, made by ffmpeg.
std::string SineWav(const std::string& name, double seconds = 0.5) {
    return "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
           " -c:a pcm_s16le " + test::ShellQuote(name);
}

// Rewrites the FLAC or Ogg Opus file `name` (made by ffmpeg) to carry `count`
// comments: a FLAC VORBIS_COMMENT block, or an OpusTags packet paged anew.
std::string WithComments(const std::string& name, int count) {
    return "python3 - " + test::ShellQuote(name) + " " + std::to_string(count) + R"PY( <<'PYTHON'
import struct, sys
path, count = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()
vendor = b'test'
tags = struct.pack('<I', len(vendor)) + vendor + struct.pack('<I', count) + b''.join(
    struct.pack('<I', len(c)) + c for c in (b'NOTE%d=x' % i for i in range(count)))
if data[:4] == b'fLaC':
    at, blocks = 4, []
    while True:
        head, size = data[at], int.from_bytes(data[at + 1:at + 4], 'big')
        blocks.append((head & 0x7F, data[at + 4:at + 4 + size]))
        at += 4 + size
        if head & 0x80:
            break
    blocks = [b for b in blocks if b[0] != 4] + [(4, tags)]
    out = b'fLaC' + b''.join(bytes([kind | (0x80 if i == len(blocks) - 1 else 0)]) + len(body).to_bytes(3, 'big') + body
                             for i, (kind, body) in enumerate(blocks))
    open(path, 'wb').write(out + data[at:])
    sys.exit(0)
table = []
for i in range(256):
    r = i << 24
    for _ in range(8):
        r = ((r << 1) ^ 0x04C11DB7) if r & 0x80000000 else r << 1
        r &= 0xFFFFFFFF
    table.append(r)
def page(kind, granule, serial, seq, laces, body):
    head = b'OggS' + bytes([0, kind]) + struct.pack('<qII', granule, serial, seq) + b'\0\0\0\0' + bytes([len(laces)]) + bytes(laces)
    c = 0
    for x in head + body:
        c = ((c << 8) & 0xFFFFFFFF) ^ table[((c >> 24) ^ x) & 0xFF]
    return head[:22] + struct.pack('<I', c) + head[26:] + body
pages, at = [], 0
while at < len(data):
    n = data[at + 26]
    size = 27 + n + sum(data[at + 27:at + 27 + n])
    pages.append(data[at:at + size])
    at += size
serial = struct.unpack('<I', pages[1][14:18])[0]
assert pages[1][27 + pages[1][26]:].startswith(b'OpusTags')
packet = b'OpusTags' + tags
laces = [255] * (len(packet) // 255) + [len(packet) % 255]
made, taken = [], 0
for first in range(0, len(laces), 255):
    part = laces[first:first + 255]
    body = packet[taken:taken + sum(part)]
    taken += len(body)
    made.append(page(1 if first else 0, 0 if first + 255 >= len(laces) else -1, serial, 1 + len(made), part, body))
rest = []
for i, p in enumerate(pages[2:]):
    n = p[26]
    rest.append(page(p[5], struct.unpack('<q', p[6:14])[0], serial, 1 + len(made) + i, list(p[27:27 + n]), p[27 + n:]))
open(path, 'wb').write(b''.join([pages[0]] + made + rest))
PYTHON
)PY";
}

struct HostileCase {
    const char* name;                               // what the case shows
    std::function<void(const std::string&)> make;   // makes the odd file(s) in the source folder
    std::string line;                               // a text the run prints; empty: none expected
    std::vector<std::string> outputs;               // the outputs the odd file(s) give, beside good.flac
    std::vector<std::string> named = {};            // files of the folder also named on the command line
};

std::vector<HostileCase> Cases() {
    return {
        // Each concern adds its rows here.
        {"SecondGoodFile", [](const std::string& f) { InFolder(f, SineWav("second.wav", 0.2)); }, "", {"second.flac"}},
        // Sources that are no regular file, named on the command line (a folder
        // scan passes them by): each one line, and no reader waits on it.
        {"FifoNamedWav", [](const std::string& f) { InFolder(f, "mkfifo x.wav"); }, "/x.wav' is not a regular file.", {}, {"x.wav"}},
        {"FifoNamedFlac", [](const std::string& f) { InFolder(f, "mkfifo x.flac"); }, "/x.flac' is not a regular file.", {}, {"x.flac"}},
        {"LinkToDevZero", [](const std::string& f) { InFolder(f, "ln -s /dev/zero x.flac"); },
         "/x.flac' is not a regular file.", {}, {"x.flac"}},
        {"Socket",
         [](const std::string& f) {
             InFolder(f, "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('x.ogg')\"");
         },
         "/x.ogg' is not a regular file.", {}, {"x.ogg"}},
        // 100,000 comments take the demuxer minutes: refused at once. Just
        // under the limit the source converts.
        {"HundredThousandCommentsFlac",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 tags.flac && " +
                             WithComments("tags.flac", 100000));
         },
         "/tags.flac' was not converted: it holds more than 10000 tags.", {}},
        {"HundredThousandCommentsOpus",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libopus tags.opus && " +
                             WithComments("tags.opus", 100000));
         },
         "/tags.opus' was not converted: it holds more than 10000 tags.", {}},
        {"TenThousandCommentsOpus",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libopus tags.opus && " +
                             WithComments("tags.opus", 10000));
         },
         "", {"tags.flac"}},
        // Every name of a file is a row; the content, not the name, picks the reader.
        {"TwoHardLinks", [](const std::string& f) { InFolder(f, SineWav("one.wav", 0.2) + " && ln one.wav two.wav"); },
         "", {"one.flac", "two.flac"}},
        {"FileAndLinkToIt", [](const std::string& f) { InFolder(f, SineWav("real.wav", 0.2) + " && ln -s real.wav link.wav"); },
         "", {"link.flac", "real.flac"}},
        {"FlacNamedMp3",
         [](const std::string& f) { InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -f flac x.mp3"); },
         "", {"x.flac"}},
        {"WavNamedFlac",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a pcm_s16le -f wav w.flac");
         },
         "", {"w.flac"}},
        {"AacInMatroska",
         [](const std::string& f) { InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a aac m.mkv"); },
         "", {"m.flac"}},
        {"SpeexInOgg",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libspeex s.spx");
         },
         "", {"s.flac"}},
        // Not a row: nothing opens it, so nothing waits on it.
        {"FifoAndLinkToOneInScannedFolder", [](const std::string& f) { InFolder(f, "mkfifo pipe.wav && ln -s pipe.wav pipe.mp3"); },
         "", {}},
    };
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, RunEndsAndEveryGoodFileConverts) {
    const HostileCase& c = GetParam();
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    const std::string out = folder.MakeFolder("out");
    InFolder(source, SineWav("good.wav"));
    c.make(source);
    if (HasFatalFailure()) return;

    std::string sources = test::ShellQuote(source);
    for (const std::string& name : c.named) sources += " " + test::ShellQuote(source + "/" + name);
    const test::ShellResult run = test::RunShell("timeout -s KILL 20 " + test::ShellQuote(KESTROV_CONVERT) +
                                                 " -j 4 -t flac -o " + test::ShellQuote(out) + " " + sources +
                                                 " </dev/null 2>&1");
    // 137: killed by the timeout; other values past 128: a signal of its own.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << "status " << run.status << "\n" << run.output;
    if (!c.line.empty()) {
        EXPECT_NE(run.output.find(c.line), std::string::npos) << run.output;
    }

    std::vector<std::string> expected = c.outputs;
    expected.push_back("good.flac");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), out).string());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << run.output;

    for (const std::string& name : expected) {
        const test::ShellResult probe = test::RunShell(
            "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of default=nw=1:nk=1 " +
            test::ShellQuote(out + "/" + name) + " 2>&1");
        EXPECT_EQ(probe.output, "flac\n") << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

// A cancel while the run holds a source that used to stall it (the demuxer
// on 100,000 comments, a FIFO named on the command line) ends the run at
// once: the cancel line, exit 130, nothing left in the destination.
TEST(HostileInputCancel, ASignalAfter200MsEndsTheRunWithinTwoSeconds) {
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    InFolder(source, SineWav("long.wav", 300) + " && mkfifo fifo.flac && " +
                         "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 tags.flac && " +
                         WithComments("tags.flac", 100000));
    if (HasFatalFailure()) return;
    const struct {
        const char* odd;
        int signal;
    } runs[] = {{"tags.flac", SIGINT}, {"fifo.flac", SIGTERM}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.odd);
        const std::string out = folder.MakeFolder(std::string("out-") + run.odd);
        const std::string log = folder / (std::string("log-") + run.odd);
        const pid_t pid = test::Spawn({KESTROV_CONVERT, "-j", "1", "-t", "mp3", "-o", out, source + "/" + run.odd,
                                       source + "/long.wav"},
                                      log);
        ASSERT_GT(pid, 0);
        // 200 ms, or longer until the long row writes (a slow start, under a
        // sanitizer): the odd row is behind the run by then, or stalls it.
        const auto started = std::chrono::steady_clock::now();
        const auto writing = [&out] {
            for (const auto& entry : fs::directory_iterator(out))
                if (entry.path().filename().string().find(".KVT-") != std::string::npos) return true;
            return false;
        };
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        while (!writing() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, run.signal);
        const auto signalled = std::chrono::steady_clock::now();
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() - signalled < std::chrono::seconds(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - signalled;
        const std::string output = test::ReadAll(log);
        EXPECT_LT(seconds.count(), 2.0) << output;
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130) << output;
        EXPECT_NE(output.find("Conversion was cancelled."), std::string::npos) << output;
        EXPECT_TRUE(fs::is_empty(out)) << output;
    }
}

}  // namespace
}  // namespace kestrov
