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

// A short sine as MP3 without any tag of its own, made by ffmpeg.
std::string SineMp3(const std::string& name) {
    return "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=0.5 -c:a libmp3lame "
           "-id3v2_version 0 -write_xing 0 " +
        test::ShellQuote(name);
}

// Python that builds tags around plain.mp3 and plain.wav: ID3v2 frames and
// tags, a WAV "id3 " chunk and an APEv2 tag; script then writes the files.
std::string TagMaker(const std::string& script) {
    return SineMp3("plain.mp3") + " && " + SineWav("plain.wav") + " && python3 - <<'EOF'\n" + R"(import struct
def syncsafe(n): return bytes([n >> 21 & 0x7F, n >> 14 & 0x7F, n >> 7 & 0x7F, n & 0x7F])
def frame(fid, text, v=3):  # a text frame: encoding byte, text; an empty one is 11 bytes
    payload = b'\0' + text
    size = syncsafe(len(payload)) if v == 4 else struct.pack('>I', len(payload))
    return fid.encode() + size + b'\0\0' + payload
def id3(body, v=3, flags=0): return b'ID3' + bytes([v, 0, flags]) + syncsafe(len(body)) + body
def with_chunk(wav, cid, body):  # wav with one more chunk at its end, the RIFF length grown
    rest = wav[12:] + cid + struct.pack('<I', len(body)) + body + b'\0' * (len(body) % 2)
    return b'RIFF' + struct.pack('<I', 4 + len(rest)) + b'WAVE' + rest
def ape(items):
    data = b''.join(struct.pack('<II', len(v), 0) + k + b'\0' + v for k, v in items)
    edge = lambda flags: b'APETAGEX' + struct.pack('<IIII', 2000, len(data) + 32, len(items), flags) + b'\0' * 8
    return edge(0xA0000000) + data + edge(0x80000000)
# The extended header's size wraps a 32-bit sum of where frames start.
wrap = id3(struct.pack('>I', 0xFFFFFFF8) + b'\0' * 6 + frame('TIT2', b'Lost title')[:17], 3, 0x40)
mp3 = open('plain.mp3', 'rb').read()
wav = open('plain.wav', 'rb').read()
title = frame('TIT2', b'Kept title')
)" + script +
        "\nEOF\nrm plain.mp3 plain.wav";
}

// The empty track and disc numbers a tagger leaves when a field is cleared.
const char kEmptyNumbers[] = R"(
open('trck-v23.mp3', 'wb').write(id3(title + frame('TRCK', b'')) + mp3)
open('trck-tpos-v24.mp3', 'wb').write(id3(frame('TIT2', b'Kept title', 4) + frame('TRCK', b'', 4) + frame('TPOS', b'', 4), 4) + mp3)
open('trck-chunk.wav', 'wb').write(with_chunk(wav, b'id3 ', id3(title + frame('TRCK', b''))))
open('ape-track.mp3', 'wb').write(mp3 + ape([(b'Title', b'Kept title'), (b'Track', b'')])))";

struct HostileCase {
    const char* name;                              // what the case shows
    std::function<void(const std::string&)> make;  // makes the odd file(s) in the source folder
    std::string line;                              // a text the run prints; empty: none expected
    std::vector<std::string> outputs;              // the outputs the odd file(s) give, beside good.flac
    std::vector<std::string> named = {};           // files of the folder also named on the command line
};

std::vector<HostileCase> Cases() {
    return {
        // Each concern adds its rows here.
        {"SecondGoodFile", [](const std::string& f) { InFolder(f, SineWav("second.wav", 0.2)); }, "", {"second.flac"}},
        // Output records that are not ours, or that name the good file: a
        // damaged one is no record, the source converts; one naming another
        // source of the run only leaves its own file out.
        {"DamagedOutputRecord",
         [](const std::string& f) {
             InFolder(f,
                      SineWav("x.wav", 0.2) +
                          " && python3 -c \"import os; os.setxattr('x.wav', 'user.kestrov.output', "
                          "b'kestrov-output 1\\nsize=x\\n' + b'\\xff' * 2000)\"");
         },
         "",
         {"x.flac"}},
        {"ForgedRecordNamingTheGoodFile",
         [](const std::string& f) {
             InFolder(f,
                      SineWav("x.wav", 0.2) +
                          " && python3 -c \"import os; os.setxattr('x.wav', 'user.kestrov.output', "
                          "b'kestrov-output 1\\nsize=1\\nmodified=1\\nsettings=\\nsource=' + "
                          "os.path.abspath('good.wav').encode())\"");
         },
         "",
         {}},
        // Speaker masks that name no WAVE speaker, or more speakers than
        // channels: the channels are those of a bare count (L R C), and convert.
        {"SpeakerMaskOfNoKnownSpeakers",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -af 'pan=3.0|c0=c0|c1=c0|c2=c0' "
                      "-c:a pcm_s16le odd.wav && cp odd.wav all.wav && python3 -c \"import struct\n"
                      "for name, mask in (('odd.wav', 0xE00000), ('all.wav', 0xFFFFFFFF)):\n"
                      "    w = bytearray(open(name, 'rb').read()); assert w[20:22] == b'\\xfe\\xff'\n"
                      "    w[40:44] = struct.pack('<I', mask); open(name, 'wb').write(w)\"");
         },
         "",
         {"odd.flac", "all.flac"}},
        // Sources that are no regular file, named on the command line (a folder
        // scan passes them by): each one line, and no reader waits on it.
        {"FifoNamedWav",
         [](const std::string& f) { InFolder(f, "mkfifo x.wav"); },
         "/x.wav' is not a regular file.",
         {},
         {"x.wav"}},
        {"FifoNamedFlac",
         [](const std::string& f) { InFolder(f, "mkfifo x.flac"); },
         "/x.flac' is not a regular file.",
         {},
         {"x.flac"}},
        {"LinkToDevZero",
         [](const std::string& f) { InFolder(f, "ln -s /dev/zero x.flac"); },
         "/x.flac' is not a regular file.",
         {},
         {"x.flac"}},
        {"Socket",
         [](const std::string& f) {
             InFolder(f, "python3 -c \"import socket; socket.socket(socket.AF_UNIX).bind('x.ogg')\"");
         },
         "/x.ogg' is not a regular file.",
         {},
         {"x.ogg"}},
        // 100,000 comments take the demuxer minutes: refused at once. Just
        // under the limit the source converts.
        {"HundredThousandCommentsFlac",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 tags.flac && " +
                          WithComments("tags.flac", 100000));
         },
         "/tags.flac' was not converted: it holds more than 10000 tags.",
         {}},
        {"HundredThousandCommentsOpus",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libopus tags.opus && " +
                          WithComments("tags.opus", 100000));
         },
         "/tags.opus' was not converted: it holds more than 10000 tags.",
         {}},
        {"TenThousandCommentsOpus",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libopus tags.opus && " +
                          WithComments("tags.opus", 10000));
         },
         "",
         {"tags.flac"}},
        // Every name of a file is a row; the content, not the name, picks the reader.
        {"TwoHardLinks",
         [](const std::string& f) { InFolder(f, SineWav("one.wav", 0.2) + " && ln one.wav two.wav"); },
         "",
         {"one.flac", "two.flac"}},
        {"FileAndLinkToIt",
         [](const std::string& f) { InFolder(f, SineWav("real.wav", 0.2) + " && ln -s real.wav link.wav"); },
         "",
         {"link.flac", "real.flac"}},
        {"FlacNamedMp3",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -f flac x.mp3");
         },
         "",
         {"x.flac"}},
        {"WavNamedFlac",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a pcm_s16le -f wav w.flac");
         },
         "",
         {"w.flac"}},
        {"AacInMatroska",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a aac m.mkv");
         },
         "",
         {"m.flac"}},
        {"SpeexInOgg",
         [](const std::string& f) {
             InFolder(f, "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a libspeex s.spx");
         },
         "",
         {"s.flac"}},
        // Not a row: nothing opens it, so nothing waits on it.
        {"FifoAndLinkToOneInScannedFolder",
         [](const std::string& f) { InFolder(f, "mkfifo pipe.wav && ln -s pipe.wav pipe.mp3"); },
         "",
         {}},
        // Cleared numbers and damaged tag headers: the audio and the other tags convert.
        {"EmptyTrackId3v23",
         [](const std::string& f) {
             InFolder(f, TagMaker("open('odd.mp3', 'wb').write(id3(title + frame('TRCK', b'')) + mp3)"));
         },
         "",
         {"odd.flac"}},
        {"EmptyTrackAndDiscId3v24",
         [](const std::string& f) {
             InFolder(
                 f,
                 TagMaker("open('odd.mp3', 'wb').write(id3(frame('TRCK', b'', 4) + frame('TPOS', b'', 4), 4) + mp3)"));
         },
         "",
         {"odd.flac"}},
        {"EmptyTrackInWavChunk",
         [](const std::string& f) {
             InFolder(f, TagMaker("open('odd.wav', 'wb').write(with_chunk(wav, b'id3 ', id3(frame('TRCK', b''))))"));
         },
         "",
         {"odd.flac"}},
        {"EmptyApeTrack",
         [](const std::string& f) {
             InFolder(f, TagMaker("open('odd.mp3', 'wb').write(mp3 + ape([(b'Track', b'')]))"));
         },
         "",
         {"odd.flac"}},
        {"ExtendedHeaderSizeWrapsInMp3",
         [](const std::string& f) { InFolder(f, TagMaker("open('odd.mp3', 'wb').write(wrap + mp3)")); },
         "could not be copied.",
         {"odd.flac"}},
        {"ExtendedHeaderSizeWrapsInWavChunk",
         [](const std::string& f) {
             InFolder(f, TagMaker("open('odd.wav', 'wb').write(with_chunk(wav, b'id3 ', wrap))"));
         },
         "could not be copied.",
         {"odd.flac"}},
        // A second ID3v2 tag, read beside the first, with a frame without a
        // frame id; an APEv2 cover without the zero byte after its file name.
        {"DamagedSecondId3v2Tag",
         [](const std::string& f) {
             InFolder(f, TagMaker("open('odd.mp3', 'wb').write(id3(title) + id3(b'ti+2' + b'\\0' * 16) + mp3)"));
         },
         "could not be copied.",
         {"odd.flac"}},
        {"ApeCoverWithoutItsFileName",
         [](const std::string& f) {
             InFolder(f, TagMaker(R"(item = b'\xff\xd8\xff\xe0 no name'
data = struct.pack('<II', len(item), 2) + b'Cover Art (Front)\0' + item
edge = lambda flags: b'APETAGEX' + struct.pack('<IIII', 2000, len(data) + 32, 1, flags) + b'\0' * 8
open('odd.mp3', 'wb').write(mp3 + edge(0xA0000000) + data + edge(0x80000000)))"));
         },
         "could not be copied.",
         {"odd.flac"}},
        // A WMA cut inside its header: the file is named damaged, not the codec missing.
        {"WmaCutInsideItsHeader",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a wmav2 whole.wma && "
                      "head -c 300 whole.wma > cut.wma && rm whole.wma");
         },
         "/cut.wma' is damaged: its header is broken, so none of its audio could be read.",
         {}},
        // Its file properties say packets are 0 bytes long: not one packet can be found.
        {"WmaWithoutItsPacketSize",
         [](const std::string& f) {
             InFolder(f,
                      "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.3 -c:a wmav2 x.wma && python3 -c \"\n"
                      "w = bytearray(open('x.wma', 'rb').read())\n"
                      "at = w.index(bytes.fromhex('a1dcab8c47a9cf118ee400c00c205365'))  # file properties\n"
                      "w[at + 92:at + 100] = bytes(8)  # the least and the most packet size\n"
                      "open('x.wma', 'wb').write(w)\"");
         },
         "/x.wma' is damaged: its header is broken, so none of its audio could be read.",
         {}},
        // The format chunk's header ends the plan's 4 KB look at the file: its
        // rate lies past what the length estimate read.
        {"FormatChunkAtTheEndOfTheEstimatesHead",
         [](const std::string& f) {
             InFolder(f, TagMaker(R"(
chunks, at = {}, 12
while at + 8 <= len(wav):
    size = struct.unpack('<I', wav[at + 4:at + 8])[0]
    chunks[wav[at:at + 4]] = wav[at + 8:at + 8 + size]
    at += 8 + size + size % 2
filler = b'junk' + struct.pack('<I', 4080 - 20) + b'\0' * (4080 - 20)
rest = filler + b'fmt ' + struct.pack('<I', len(chunks[b'fmt '])) + chunks[b'fmt '] + b'data' + struct.pack('<I', len(chunks[b'data'])) + chunks[b'data']
open('odd.wav', 'wb').write(b'RIFF' + struct.pack('<I', 4 + len(rest)) + b'WAVE' + rest))"));
         },
         "",
         {"odd.flac"}},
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
    const test::ShellResult run =
        test::RunShell("timeout -s KILL 20 " + test::ShellQuote(KESTROV_CONVERT) + " -j 4 -t flac -o " +
                       test::ShellQuote(out) + " " + sources + " </dev/null 2>&1");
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

// kestrov-convert -t flac -o out source, its output.
test::ShellResult ConvertToFlac(const std::string& source, const std::string& out) {
    return test::RunShell("timeout -s KILL 20 " + test::ShellQuote(KESTROV_CONVERT) + " -t flac -o " +
                          test::ShellQuote(out) + " " + test::ShellQuote(source) + " </dev/null 2>&1");
}

// A cleared number loses nothing else: each output keeps its title, and no
// line says tags were lost.
TEST(HostileTags, EmptyNumbersKeepTheOtherTags) {
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    const std::string out = folder.MakeFolder("out");
    InFolder(source, TagMaker(kEmptyNumbers));
    if (HasFatalFailure()) return;
    const test::ShellResult run = ConvertToFlac(source, out);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("could not be copied"), std::string::npos) << run.output;
    for (const char* name : {"trck-v23", "trck-tpos-v24", "trck-chunk", "ape-track"}) {
        const test::ShellResult tags = test::RunShell(
            "ffprobe -v error -show_entries format_tags=title -of "
            "default=nw=1:nk=1 " +
            test::ShellQuote(out + "/" + name + ".flac") + " 2>&1");
        EXPECT_EQ(tags.output, "Kept title\n") << name;
    }
}

// Numbers that an MP4 count cannot hold are left out of an M4A, not stored
// as a made-up 0 or -1; a plain number and its total stay.
TEST(HostileTags, NumbersThatAreNoCountsStayOutOfM4a) {
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    const std::string out = folder.MakeFolder("out");
    const struct {
        const char* name;
        const char* number;
        const char* expected;  // ffprobe's track and disc, one line each
    } cases[] = {
        {"huge", "99999999999999999999/99999999999999999999", ""},
        {"words", "a/b", ""},
        {"blank", " ", ""},
        {"wide", "70000/3", ""},
        {"plain", "3/12", "3/12\n3/12\n"},
    };
    for (const auto& c : cases)
        InFolder(source,
                 "ffmpeg -nostdin -v error -f lavfi -i sine=duration=0.2 " + std::string(c.name) +
                     ".flac && metaflac --remove-all-tags --set-tag=TITLE=kept " +
                     test::ShellQuote(std::string("--set-tag=TRACKNUMBER=") + c.number) + " " +
                     test::ShellQuote(std::string("--set-tag=DISCNUMBER=") + c.number) + " " + c.name + ".flac");
    if (HasFatalFailure()) return;
    const test::ShellResult run = test::RunShell(test::ShellQuote(KESTROV_CONVERT) + " -t m4a -o " +
                                                 test::ShellQuote(out) + " " + test::ShellQuote(source) + " 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const auto& c : cases) {
        const std::string output = test::ShellQuote(out + "/" + c.name + ".m4a");
        const test::ShellResult numbers = test::RunShell(
            "ffprobe -v error -show_entries format_tags=track,disc -of default=nw=1:nk=1 " + output + " 2>&1");
        EXPECT_EQ(numbers.output, c.expected) << c.name;
        const test::ShellResult title = test::RunShell(
            "ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 " + output + " 2>&1");
        EXPECT_EQ(title.output, "kept\n") << c.name;
    }
}

// 120 pictures, the front cover the 51st: the output holds 64, the cover
// first and then the others in their order, and the row says so.
TEST(HostileTags, PicturesAreCappedFrontCoverFirst) {
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    const std::string out = folder.MakeFolder("out");
    InFolder(source,
             "ffmpeg -nostdin -v error -y -f lavfi -i color=red:size=8x8 -frames:v 1 dot.png && " + TagMaker(R"(
png = open('dot.png', 'rb').read()
apic = lambda i: b'APIC' + struct.pack('>I', 14 + len(str(i)) + len(png)) + b'\0\0' + b'\0image/png\0' + bytes([3 if i == 50 else 0]) + b'p%d\0' % i + png
open('pictures.mp3', 'wb').write(id3(title + b''.join(apic(i) for i in range(120))) + mp3))") +
                 " && rm dot.png");
    if (HasFatalFailure()) return;
    const test::ShellResult run = ConvertToFlac(source, out);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(
        run.output.find("'" + source + "/pictures.mp3' holds 120 pictures; 64 were copied, the front cover first."),
        std::string::npos)
        << run.output;
    const test::ShellResult listed =
        test::RunShell("metaflac --list --block-type=PICTURE " + test::ShellQuote(out + "/pictures.flac") +
                       " | sed -n 's/^  description: //p' 2>&1");
    // The cover and the first 63 others.
    std::string expected = "p50\n";
    for (int i = 0, kept = 0; kept < 63; ++i) {
        if (i == 50) continue;
        expected += "p" + std::to_string(i) + "\n";
        ++kept;
    }
    EXPECT_EQ(listed.output, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileInput, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                             return std::string(param.param.name);
                         });

// A cancel while the run holds a source that used to stall it (the demuxer
// on 100,000 comments, a FIFO named on the command line) ends the run at
// once: the cancel line, exit 130, nothing left in the destination.
TEST(HostileInputCancel, ASignalAfter200MsEndsTheRunWithinTwoSeconds) {
    test::TestFolder folder;
    const std::string source = folder.MakeFolder("source");
    InFolder(source,
             SineWav("long.wav", 300) + " && mkfifo fifo.flac && " +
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
        const pid_t pid = test::Spawn(
            {KESTROV_CONVERT, "-j", "1", "-t", "mp3", "-o", out, source + "/" + run.odd, source + "/long.wav"}, log);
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
