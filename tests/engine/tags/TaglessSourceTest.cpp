// A FLAC or WAV source's row skips TagLib only when the source plainly holds
// no tag: every place such a file can carry one still reaches the WAV
// output, read back by mutagen (reference_tags.py).
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using Lines = std::map<std::string, std::string>;

const std::string kReference =
    "/usr/bin/python3 " + ShellQuote(KESTROV_SOURCE_DIR "/tests/engine/tags/reference_tags.py");

test::ShellResult Shell(const std::string& command) {
    return test::RunShell(command + " 2>&1 </dev/null");
}

Lines Read(const std::string& path) {
    const test::ShellResult r = Shell(kReference + " read " + ShellQuote(path));
    EXPECT_EQ(r.status, 0) << r.output;
    Lines lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            lines[line.substr(0, equals)] = line.substr(equals + 1);
    return lines;
}

// An ID3v2.4 tag of one title frame in front of the file, and an ID3v1 tag
// after it, written byte by byte.
constexpr char kId3v2InFront[] =
    "/usr/bin/python3 -c \"import sys\n"
    "def ss(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])\n"
    "body = b'\\x03Front Title'\n"
    "frame = b'TIT2' + ss(len(body)) + b'\\0\\0' + body\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "open(sys.argv[1], 'wb').write(b'ID3\\x04\\0\\0' + ss(len(frame)) + frame + data)\" ";
constexpr char kId3v1AtEnd[] =
    "/usr/bin/python3 -c \"import sys\n"
    "tag = b'TAG' + b'End Title'.ljust(30, b'\\0') + bytes(30 + 30 + 4 + 30) + b'\\xff'\n"
    "open(sys.argv[1], 'ab').write(tag)\" ";

// A LIST INFO chunk with a title, or an "id3 " chunk of one title frame,
// after the data of a WAV file, whose RIFF size then grows.
constexpr char kWaveChunk[] =
    "/usr/bin/python3 -c \"import struct, sys\n"
    "def ss(n): return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])\n"
    "def pad(b): return b + bytes(len(b) % 2)\n"
    "if sys.argv[1] == 'info':\n"
    "    text = b'Info Title\\0'\n"
    "    sub = b'INAM' + struct.pack('<I', len(text)) + pad(text)\n"
    "    chunk = b'LIST' + struct.pack('<I', 4 + len(sub)) + b'INFO' + sub\n"
    "else:\n"
    "    body = b'\\x03Chunk Title'\n"
    "    frame = b'TIT2' + ss(len(body)) + b'\\0\\0' + body\n"
    "    tag = b'ID3\\x04\\0\\0' + ss(len(frame)) + frame\n"
    "    chunk = b'id3 ' + struct.pack('<I', len(tag)) + pad(tag)\n"
    "data = open(sys.argv[2], 'rb').read() + chunk\n"
    "open(sys.argv[2], 'wb').write(data[:4] + struct.pack('<I', len(data) - 8) + data[8:])\" ";

TEST(TaglessSource, EveryPlaceOfATagStillReachesTheOutput) {
    test::TestFolder folder;
    const std::string cover = folder / "cover.png";
    const test::ShellResult made =
        Shell("sox -n -r 44100 -b 16 -c 2 " + ShellQuote(folder / "tone.wav") + " synth 0.3 sine 440 && " +
              "ffmpeg -nostdin -v error -f lavfi -i color=red:s=16x16 -frames:v 1 " + ShellQuote(cover));
    ASSERT_EQ(made.status, 0) << made.output;
    struct Case {
        const char* name;
        const char* extension;  // .flac: flac encodes the tone; .wav: sox's file itself
        std::string change;     // a command that takes the source's path
        Lines expected;
        int status;
    } const cases[] = {
        {"plain", ".flac", "true ", {}, 0},
        {"comment", ".flac", "metaflac --set-tag=TITLE=Kept ", {{"title", "Kept"}}, 0},
        {"picture", ".flac", "metaflac --import-picture-from=" + ShellQuote(cover) + " ", {{"picturetypes", "3"}}, 0},
        {"front", ".flac", kId3v2InFront, {{"title", "Front Title"}}, 0},
        // The decoder meets the trailing tag as damage; the tag is copied all the same.
        {"end", ".flac", kId3v1AtEnd, {{"title", "End Title"}}, 1},
        {"plainwave", ".wav", "true ", {}, 0},
        {"info", ".wav", std::string(kWaveChunk) + "info ", {{"title", "Info Title"}}, 0},
        {"id3", ".wav", std::string(kWaveChunk) + "id3 ", {{"title", "Chunk Title"}}, 0},
    };
    for (const Case& c : cases) {
        const std::string source = folder / (std::string(c.name) + c.extension);
        const std::string tone = ShellQuote(folder / "tone.wav");
        const std::string make = std::string(c.extension) == ".flac" ? "flac -s -o " + ShellQuote(source) + " " + tone
                                                                     : "cp " + tone + " " + ShellQuote(source);
        const test::ShellResult prepared = Shell(make + " && " + c.change + ShellQuote(source));
        ASSERT_EQ(prepared.status, 0) << c.name << ": " << prepared.output;
        const test::ShellResult run = Shell(ShellQuote(KESTROV_CONVERT) + " -q -t wav -o " +
                                            ShellQuote(folder / "out") + " " + ShellQuote(source));
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
        const Lines read = Read(folder / ("out/" + std::string(c.name) + ".wav"));
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace kestrov
