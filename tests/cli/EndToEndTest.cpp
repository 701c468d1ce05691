// kestrov-convert as a user runs it, with the results checked by ffprobe,
// ffmpeg and sox rather than by our own reader.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using Result = test::ShellResult;
using test::ShellQuote;

std::string Quote(const std::string& text) {
    return ShellQuote(text);
}

// Standard output and standard error together.
Result Shell(const std::string& command) {
    // In a pipeline the redirection binds to the last command alone. Errors of an ffmpeg that
    // feeds "wc -c" thus stay out of the count that is parsed from the output.
    return test::RunShell(command + " 2>&1");
}

// The arguments reach the shell as they are, so callers must quote each path themselves; it also
// lets them add a redirection such as "</dev/null". KESTROV_CONVERT must be defined as the
// program's path when this is compiled.
Result Convert(const std::string& arguments) {
    return Shell(Quote(KESTROV_CONVERT) + " " + arguments);
}

// "codec_name,sample_fmt,sample_rate,channels" of the first audio stream.
std::string Probe(const std::string& path) {
    // ffprobe prints fields in its own order and not in the order asked for, which is why
    // sample_fmt comes second. The line end is kept, so expected values finish with "\n".
    return Shell(
               "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,"
               "sample_fmt -of csv=p=0 " +
               Quote(path))
        .output;
}

// Sample frames as ffmpeg decodes them.
long DecodedFrames(const std::string& path, int channels) {
    // The output is 16-bit PCM with the file's own rate and channel count, so a frame takes 2
    // bytes per channel: 352800 bytes of stereo are 88200 frames. The channels passed in must be
    // those of the file, or the count is off by their ratio.
    const Result r = Shell("ffmpeg -nostdin -v error -i " + Quote(path) + " -f s16le -acodec pcm_s16le - | wc -c");
    return std::stol(r.output) / (2 * channels);
}

// RMS level in dB of the left channel: decoded by ffmpeg, measured by sox.
double RmsDb(const std::string& path) {
    // "remix 1" keeps the first channel. sox prints its statistics on standard error, hence the
    // 2>&1 before awk, which takes the fourth word of the "RMS lev dB" line.
    const Result r = Shell("ffmpeg -nostdin -v error -i " + Quote(path) +
                           " -f wav -c:a pcm_s16le - | "
                           "sox -t wav - -n remix 1 stats 2>&1 | awk '/RMS lev dB/ {print $4}'");
    // With no level line to parse, std::stod would throw; -999 is returned instead, far from the
    // level of any tone made here.
    return r.output.empty() ? -999.0 : std::stod(r.output);
}

// Makes sources with ffmpeg in a folder that belongs to the one test, since GoogleTest builds a
// new fixture for each.
class EndToEnd : public ::testing::Test {
protected:
    // The rate is that of the generated sine, and so of the file unless the arguments ask for
    // another. The arguments stand after the input, where ffmpeg takes them as output options.
    std::string Make(const std::string& name, const std::string& ffmpegArguments, int rate = 22050,
                     double seconds = 1.5, int frequency = 1000) {
        const std::string path = folder / name;
        const Result r = Shell("ffmpeg -nostdin -v error -y -f lavfi -i 'sine=frequency=" + std::to_string(frequency) +
                               ":sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds) +
                               "' -af volume=-3dB " + ffmpegArguments + " " + Quote(path));
        // Recorded without stopping, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(r.status, 0) << r.output;
        return path;
    }

    test::TestFolder folder;
};

TEST_F(EndToEnd, EverySourceKindConvertsToStandardWave) {
    // Each row gives a tone and how far its conversion may stray. Block codecs pad their last
    // block, so ADPCM is allowed 4100 output frames, which is 2050 frames at the source's 22050
    // Hz. Rows already at 44100 Hz in PCM or float need no resampling and are allowed none.
    struct Source {
        const char* name;
        const char* ffmpeg;
        int rate;
        int frequency;
        double levelTolerance;
        long lengthTolerance;  // in output frames
    } const sources[] = {
        {"u8-mono-22050.wav", "-ac 1 -c:a pcm_u8", 22050, 1000, 0.2, 2},
        {"s16-stereo-44100.wav", "-ac 2 -c:a pcm_s16le", 44100, 1000, 0.05, 0},
        {"s16-mono-8000.wav", "-ac 1 -c:a pcm_s16le", 8000, 500, 0.05, 2},
        // ffmpeg writes samples wider than 16 bits as EXTENSIBLE records.
        {"s24-stereo-48000.wav", "-ac 2 -c:a pcm_s24le", 48000, 1000, 0.05, 2},
        {"s32-mono-96000.wav", "-ac 1 -c:a pcm_s32le", 96000, 1000, 0.05, 2},
        {"f32-stereo-44100.wav", "-ac 2 -c:a pcm_f32le", 44100, 1000, 0.05, 0},
        {"s24-mono-32000.wav", "-ac 1 -c:a pcm_s24le", 32000, 1000, 0.05, 2},
        {"ima-adpcm.wav", "-ac 2 -c:a adpcm_ima_wav", 22050, 1000, 0.3, 4100},
        {"ms-adpcm.wav", "-ac 1 -c:a adpcm_ms", 22050, 1000, 0.3, 4100},
        {"alaw.wav", "-ac 1 -c:a pcm_alaw", 8000, 500, 0.2, 2},
        {"ulaw.wav", "-ac 2 -c:a pcm_mulaw", 11025, 500, 0.2, 2},
        {"gsm.wav", "-ac 1 -c:a libgsm_ms", 8000, 500, 1.5, 2000},
        {"mp3.wav", "-ac 2 -c:a libmp3lame -b:a 128k -f wav", 44100, 1000, 1.0, 3000},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        const std::string source = Make(s.name, s.ffmpeg, s.rate, 1.5, s.frequency);
        const Result r = Convert("-q -t wav -o " + Quote(folder / "out") + " " + Quote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        // Works because Shell joins both streams: a warning on standard error would show up here
        // too.
        EXPECT_EQ(r.output, "") << "-q prints nothing but problems";
        const std::string out = folder / ("out/" + std::filesystem::path(s.name).stem().string() + ".wav");
        // With no --wave-format the WAV target is 16-bit stereo at 44100 Hz, whatever the source
        // was.
        EXPECT_EQ(Probe(out), "pcm_s16le,s16,44100,2\n");
        // 66150 frames, the same for each source, because the length is counted at the output's
        // rate.
        const double expectedFrames = 1.5 * 44100;
        // Two frames are added to each row's own tolerance, so a row with 0 accepts 66148 to
        // 66152.
        EXPECT_NEAR(static_cast<double>(DecodedFrames(out, 2)), expectedFrames,
                    static_cast<double>(s.lengthTolerance) + 2.0);
        // Compares the first channel of each file. For a mono source this also checks that
        // spreading it to two channels leaves the level as it was.
        EXPECT_NEAR(RmsDb(out), RmsDb(source), s.levelTolerance);
    }
}

TEST_F(EndToEnd, EightBitMonoComesOutAsCdStereo) {
    const std::string source = Make("low.wav", "-ac 1 -c:a pcm_u8", 22050, 2.0);
    // Without -o the destination falls on the source itself. The status is still 0, so leaving the
    // source alone does not count as a problem.
    ASSERT_EQ(Convert("-q -t wav " + Quote(source)).status, 0);
    const std::string out = folder / "low.wav";                // beside the source: the source itself...
    EXPECT_THAT(Probe(out), ::testing::StartsWith("pcm_u8"));  // ...which is never replaced
    ASSERT_EQ(Convert("-q -t wav -o " + Quote(folder / "cd") + " " + Quote(source)).status, 0);
    EXPECT_EQ(Probe(folder / "cd/low.wav"), "pcm_s16le,s16,44100,2\n");
    // 2 seconds at 44100 Hz are 88200 frames, twice the number in the source.
    EXPECT_NEAR(static_cast<double>(DecodedFrames(folder / "cd/low.wav", 2)), 88200.0, 2.0);
}

TEST_F(EndToEnd, EveryCompressedTargetDecodesToTheRightDuration) {
    const std::string source = Make("tone.wav", "-ac 2 -c:a pcm_s16le", 44100, 1.0, 500);
    // The formats come from the program's own list, so one added there is tested here with no
    // change to this code.
    const Result list = Convert("--list-wave-formats");
    ASSERT_EQ(list.status, 0);
    std::istringstream lines(list.output);
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        // The name is the part before the tab, and it is also what --wave-format accepts.
        const std::string name = line.substr(0, line.find('\t'));
        if (name.rfind("pcm:", 0) == 0) continue;
        SCOPED_TRACE(name);
        // The counter gives each format a folder of its own, as each output is called tone.wav and
        // would otherwise be skipped as existing. It also counts the formats for the last check.
        const std::string outFolder = folder / ("out-" + std::to_string(checked++));
        const Result r = Convert("-q -t wav --wave-format " + name + " -o " + Quote(outFolder) + " " + Quote(source));
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string out = outFolder + "/tone.wav";
        // std::stoi stops at the next colon, so the fields need no cutting out: from a name shaped
        // like "pcm:8000:1:8" this reads 8000, and the line below reads 1.
        const int rate = std::stoi(name.substr(name.find(':') + 1));
        const int channels = std::stoi(name.substr(name.find(':', name.find(':') + 1) + 1));
        const Result probe =
            Shell("ffprobe -v error -show_entries stream=sample_rate,channels -of csv=p=0 " + Quote(out));
        EXPECT_EQ(probe.output, std::to_string(rate) + "," + std::to_string(channels) + "\n");
        // Whole codec blocks add up to one block; MP3 adds its encoder and decoder delay too.
        const double frames = static_cast<double>(DecodedFrames(out, channels));
        const bool mpeg = name.rfind("mp3:", 0) == 0;
        // Compared in seconds so that one tolerance serves each rate: 0.06 s is 480 frames at 8000
        // Hz and 2646 at 44100 Hz.
        EXPECT_NEAR(frames / rate, 1.0, mpeg ? 0.25 : 0.06) << frames;
        if (mpeg || name.rfind("float:", 0) == 0) continue;
        // The fact chunk says where the audio ends inside the last block: to
        // ffprobe, and to this program reading its own output back.
        EXPECT_EQ(Shell("ffprobe -v error -show_entries stream=duration_ts -of csv=p=0 " + Quote(out)).output,
                  std::to_string(rate) + "\n");
        const std::string back = outFolder + "/back";
        // Asks for PCM at the file's own rate and channel count, so nothing is resampled and the
        // frame count must match exactly.
        ASSERT_EQ(Convert("-q -t wav --wave-format pcm:" + std::to_string(rate) + ":" + std::to_string(channels) +
                          ":16 -o " + Quote(back) + " " + Quote(out))
                      .status,
                  0);
        EXPECT_EQ(DecodedFrames(back + "/tone.wav", channels), rate);
    }
    // A list that came back empty or cut short would leave the loop with nothing to check, and the
    // test would pass without this.
    EXPECT_GT(checked, 20);
}

TEST_F(EndToEnd, ProblemsSkipsAndExitStatus) {
    const std::string good = Make("good.wav", "-ac 2 -c:a pcm_s16le", 44100, 0.2);
    // Has the right extension but the wrong content, whereas song.mid is turned down for its type.
    // The two take different error messages.
    std::ofstream(folder / "text.wav") << "not a wave file at all";
    std::ofstream(folder / "song.mid") << "MThd";
    const std::string out = folder / "out";

    Result r = Convert("-q -t wav -o " + Quote(out) + " " + Quote(good) + " " + Quote(folder / "text.wav") + " " +
                       Quote(folder / "song.mid"));
    EXPECT_EQ(r.status, 1);
    // The whole output is compared, so it also shows that the good file adds no line under -q and
    // that the problems come in the order of the arguments.
    EXPECT_EQ(r.output,
              "Unable to read from '" + folder / "text.wav" +
                  "'.\n"
                  "'.mid' file type is not supported. Error whilst converting '" +
                  folder / "song.mid" + "'.\n");

    // Again: what exists is skipped with a notice, which is no problem.
    r = Convert("-t wav -o " + Quote(out) + " " + Quote(good) + " </dev/null");
    EXPECT_EQ(r.status, 0);
    // The source is the good file converted just before. Skipped files get a count of their own
    // and leave the status at 0.
    EXPECT_EQ(r.output, "Skipped '" + out + "/good.wav': it exists.\n0 converted, 1 skipped.\n");

    // The text is no audio at all, so the probe below can succeed only if the file was really
    // replaced.
    std::ofstream(out + "/good.wav") << "stale";
    r = Convert("-q --overwrite -t wav -o " + Quote(out) + " " + Quote(good));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Probe(out + "/good.wav"), "pcm_s16le,s16,44100,2\n");

    // A missing source is one problem; the others still convert.
    r = Convert("-t wav -o " + Quote(folder / "out2") + " " + Quote(folder / "missing.wav") + " " + Quote(good));
    EXPECT_EQ(r.status, 1);
    // "1 of 1" and not "1 of 2": a source that does not exist is left out of the total.
    EXPECT_THAT(r.output, ::testing::HasSubstr("Converted 1 of 1: '" + folder / "out2/good.wav" + "'"));
    EXPECT_THAT(r.output,
                ::testing::EndsWith("problems were encountered:\nUnable to read from '" + folder / "missing.wav" +
                                    "': no such file or folder.\n"));
    // Keeps bad usage apart from a run in which some files failed, which ends with 1.
    EXPECT_EQ(Convert("-q --no-such-option " + Quote(good)).status, 2) << "2 stays for bad usage";
}

TEST_F(EndToEnd, FolderSourceTakesItsConvertibleFilesInOrder) {
    folder.MakeFolder("music/b");
    Make("music/b/two.wav", "-c:a pcm_s16le", 8000, 0.1);
    Make("music/one.wav", "-c:a pcm_s16le", 8000, 0.1);
    std::ofstream(folder / "music/notes.txt") << "x";
    // The folder is given as the single source. Its subfolders are searched, and their structure
    // is kept below the destination, so b/two.wav lands in out/b.
    const Result r =
        Convert("-t wav --wave-format pcm:8000:1:8 -o " + Quote(folder / "out") + " " + Quote(folder / "music"));
    EXPECT_EQ(r.status, 0) << r.output;
    // The file in the subfolder comes first, although one.wav was made after it and lies higher
    // up. The total of 2 shows that notes.txt is passed over without being counted or reported.
    EXPECT_THAT(r.output, ::testing::HasSubstr("Converted 1 of 2: '" + folder / "out/b/two.wav" + "'"));
    EXPECT_THAT(r.output, ::testing::HasSubstr("Converted 2 of 2: '" + folder / "out/one.wav" + "'"));
    // The last field of pcm:8000:1:8 is the sample size, and 8-bit WAV samples are unsigned, hence
    // pcm_u8.
    EXPECT_EQ(Probe(folder / "out/one.wav"), "pcm_u8,u8,8000,1\n");
}

}  // namespace
}  // namespace kestrov

namespace kestrov {
namespace {

// "codec,rate,channels,bit_rate" of the first audio stream.
std::string ProbeWithBitrate(const std::string& path) {
    return Shell(
               "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate "
               "-of csv=p=0 " +
               Quote(path))
        .output;
}

TEST_F(EndToEnd, WaveAndMp3SourcesToEveryWmaQualityRow) {
    const std::string wav = Make("wav-source.wav", "-ac 2 -c:a pcm_s16le", 44100, 2.0);
    const std::string mp3 = Make("mp3-source.mp3", "-ac 2 -c:a libmp3lame -b:a 192k", 44100, 2.0);
    // The index is the value given to --wma-quality, so the order matters: row 3 stands for 44100
    // Hz at 64 kbit/s and row 5 for 32000 Hz at 64 kbit/s.
    const struct Row {
        int rate;
        int kbps;
    } rows[] = {{44100, 160}, {44100, 128}, {44100, 96}, {44100, 64},
                {44100, 48},  {32000, 64},  {32000, 48}, {32000, 36}};
    for (int row = 0; row < 8; ++row) {
        for (const std::string& source : {wav, mp3}) {
            SCOPED_TRACE(source + " row " + std::to_string(row));
            // Both sources of a row share this folder; their stems differ, so neither output gets
            // in the way of the other.
            const std::string out = folder / ("wma-" + std::to_string(row));
            const Result r =
                Convert("-q -t wma --wma-quality " + std::to_string(row) + " -o " + Quote(out) + " " + Quote(source));
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string file = out + "/" + std::filesystem::path(source).stem().string() + ".wma";
            std::istringstream fields(ProbeWithBitrate(file));
            std::string codec, rate, channels, bitrate;
            std::getline(fields, codec, ',');
            std::getline(fields, rate, ',');
            std::getline(fields, channels, ',');
            // Has no comma as delimiter because the bit rate is the last field and runs to the
            // line end.
            std::getline(fields, bitrate);
            EXPECT_EQ(codec, "wmav2");
            EXPECT_EQ(std::stoi(rate), rows[row].rate);
            EXPECT_EQ(channels, "2");
            // Allows a tenth either way: 144 to 176 kbit/s for the first row, 32.4 to 39.6 for the
            // last.
            EXPECT_NEAR(std::stod(bitrate) / 1000.0, rows[row].kbps, rows[row].kbps * 0.1);
            // At most two 2048-sample frames past the source: the padded last one and the tail.
            const double frames = static_cast<double>(DecodedFrames(file, 2));
            // Nothing of the source may be lost, so the lower bound has no tolerance. At 44100 Hz
            // the accepted range is 88200 to 92296 frames.
            EXPECT_GE(frames, 2.0 * rows[row].rate);
            EXPECT_LE(frames, 2.0 * rows[row].rate + 2 * 2048);
        }
    }
}

TEST_F(EndToEnd, Mp3SourceDecodesAsMpg123DecodesIt) {
    const std::string wav = Make("tone.wav", "-ac 2 -c:a pcm_s16le", 44100, 3.0);
    const std::string mp3 = folder / "tone.mp3";
    // lame notes the encoder's delay and padding in the file's first frame, which is what makes a
    // decoding of the exact length possible.
    ASSERT_EQ(Shell("lame --quiet -b 160 " + Quote(wav) + " " + Quote(mp3)).status, 0);
    const Result r = Convert("-q -t wav -o " + Quote(folder / "out") + " " + Quote(mp3));
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string ours = folder / "out/tone.wav";
    // mpg123 -s writes raw 16-bit samples to standard output, and a stereo frame of them takes 4
    // bytes.
    const Result reference = Shell("mpg123 -q -s " + Quote(mp3) + " | wc -c");
    EXPECT_EQ(DecodedFrames(ours, 2), std::stol(reference.output) / 4);
    EXPECT_EQ(DecodedFrames(ours, 2), 3 * 44100);  // gapless: the source's own length
    EXPECT_NEAR(RmsDb(ours), RmsDb(wav), 0.5);
}

}  // namespace
}  // namespace kestrov

namespace kestrov {
namespace {

TEST_F(EndToEnd, Mp3ToMp3AndWaveRoundTripsKeepTheLength) {
    const std::string wav = Make("tone.wav", "-ac 2 -c:a pcm_s16le", 44100, 2.5);
    const std::string first = folder / "first";
    ASSERT_EQ(Convert("-q -t mp3 --mp3-bitrate 192 -o " + Quote(first) + " " + Quote(wav)).status, 0);
    // 110250 frames exactly. Any delay or padding left in by the encoder or by the decoding would
    // show as a longer file.
    EXPECT_EQ(DecodedFrames(first + "/tone.mp3", 2), 2.5 * 44100);

    // MP3 to MP3 at another rate and bitrate.
    const std::string second = folder / "second";
    ASSERT_EQ(Convert("-q -t mp3 --mp3-rate 32000 --mp3-bitrate 96 --mono -o " + Quote(second) + " " +
                      Quote(first + "/tone.mp3"))
                  .status,
              0);
    EXPECT_THAT(ProbeWithBitrate(second + "/tone.mp3"), ::testing::StartsWith("mp3,32000,1,96000"));
    // One channel is passed because of --mono. 2.5 seconds at 32000 Hz are 80000 frames, with 2 to
    // spare for the resampling.
    EXPECT_NEAR(static_cast<double>(DecodedFrames(second + "/tone.mp3", 1)), 2.5 * 32000, 2.0);

    // MP3 to WAV and back to MP3.
    const std::string third = folder / "third";
    ASSERT_EQ(Convert("-q -t wav -o " + Quote(third) + " " + Quote(first + "/tone.mp3")).status, 0);
    // Starts from the WAV of the step before, so a length error in either direction would carry
    // into the last MP3. Both files can share a folder as their extensions differ.
    ASSERT_EQ(Convert("-q -t mp3 -o " + Quote(third) + " " + Quote(third + "/tone.wav")).status, 0);
    EXPECT_EQ(DecodedFrames(third + "/tone.wav", 2), 2.5 * 44100);
    EXPECT_EQ(DecodedFrames(third + "/tone.mp3", 2), 2.5 * 44100);
    // The tone has been encoded twice by now, so the level gets some tolerance while the length
    // above gets none.
    EXPECT_NEAR(RmsDb(third + "/tone.mp3"), RmsDb(wav), 0.75);
}

// On a terminal the progress line is cut to the terminal's width by
// characters: every redraw is whole UTF-8, whatever the width.
TEST_F(EndToEnd, TerminalLineIsNeverCutInsideACharacter) {
    // Mixes characters of two and three UTF-8 bytes in changing order, so a line cut by bytes
    // would split one at many of the widths tried.
    const std::string name =
        "\u00e9t\u00e9 \u20ac\u00e9\u20ac \u00e9\u00e9\u00e9 \u20ac\u20ac\u20ac \u00e9\u20ac\u00e9\u20ac\u00e9 "
        "\u20ac\u20ac\u00e9\u00e9 \u00e9\u20ac\u20ac\u00e9 \u20ac\u00e9\u00e9\u20ac.wav";
    Make(name, "", 44100, 3.0);
    // Run under a pseudo-terminal at each width; print the widths whose output is not UTF-8.
    const std::string script = R"(import os, pty, sys, fcntl, termios, struct, subprocess
bad = []
for cols in range(40, 160, 3):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, cols, 0, 0))
    out = sys.argv[3] + "/out" + str(cols)
    p = subprocess.Popen([sys.argv[1], "-j", "1", "-t", "flac", "-o", out, sys.argv[2]],
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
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
    os.close(master)
    try:
        data.decode("utf-8")
    except UnicodeDecodeError:
        bad.append(cols)
    if p.returncode != 0 or b"\x1b[K" not in data:
        bad.append(-cols)
print(bad)
)";
    // The script receives the program, the source and the folder as its arguments. It gives the
    // program a pseudo-terminal as standard error, where the progress line is drawn, and reads
    // until the program has closed it. Each width writes to a folder of its own, so no run is
    // skipped because of an earlier one.
    const Result r = Shell("python3 -c " + Quote(script) + " " + Quote(KESTROV_CONVERT) + " " + Quote(folder / name) +
                           " " + Quote(folder.Path()));
    // An empty list means each width passed. A positive number is a width whose output was not
    // valid UTF-8; a negative one is a width at which the program failed or never sent the
    // erase-line sequence, so a run that drew nothing cannot pass.
    EXPECT_EQ(r.output, "[]\n");
}

// Ctrl-C part way: the terminal line keeps the share reached, never "100%".
TEST_F(EndToEnd, TerminalLineAfterCancelKeepsTheShareReached) {
    // Two minutes of audio, so that the conversion is still under way when the signal arrives.
    const std::string source = Make("long.wav", "", 44100, 120.0);
    // The script waits for the first progress text before it sends SIGINT, so the signal cannot
    // come before the work has begun. It sends it once and keeps reading to the end, because what
    // is drawn after the cancel is what matters.
    const std::string script = R"(import os, pty, sys, signal, time, subprocess
master, slave = pty.openpty()
p = subprocess.Popen([sys.argv[1], "-j", "1", "-t", "mp3", "-o", sys.argv[3], sys.argv[2]],
                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
data = b""
sent = False
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    data += chunk
    if not sent and b"% Converted" in data:
        time.sleep(0.2)
        p.send_signal(signal.SIGINT)
        sent = True
p.wait()
print(p.returncode, b"100%" in data, b"Conversion was cancelled." in data)
)";
    const Result r = Shell("python3 -c " + Quote(script) + " " + Quote(KESTROV_CONVERT) + " " + Quote(source) + " " +
                           Quote(folder / "out"));
    // 130 is 128 plus 2, the number of SIGINT. Python would report -2 for a process killed by the
    // signal, so the program must have caught it and ended by itself. The other two values say
    // that "100%" never appeared and that the cancel message did.
    EXPECT_EQ(r.output, "130 False True\n");
}

}  // namespace
}  // namespace kestrov
