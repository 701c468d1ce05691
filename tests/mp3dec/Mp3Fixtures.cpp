/*
 * Makes and measures the audio the MP3 tests compare, and runs the reader in-process. Command-line
 * tools run through Shell create the sources, the reference PCM and the probe text, while the
 * numeric helpers judge similarity and tone on samples in memory. RunReader drives an Mp3Reader
 * whose output goes to a collecting writer. That writer reaches the current ReaderRun through one
 * file-wide pointer, set before the reader is built and cleared after it is destroyed, so two runs
 * must not overlap.
 */
#include "tests/mp3dec/Mp3Fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/pipeline/OutputStage.h"
#include "engine/readers/Mp3Reader.h"
#include "tests/support/Shell.h"

namespace kestrov::test {

std::string Quote(const std::string& text) {
    return ShellQuote(text);
}

int Shell(const std::string& command, std::string* output) {
    ShellResult result = RunShell(command);
    // Whatever the status, a given output string is replaced by what the command printed.
    if (output) *output = std::move(result.output);
    return result.status;
}

std::string MakeTone(const TestFolder& folder, const std::string& name, int rate, int channels, double seconds,
                     int frequency) {
    const std::string path = folder / name;
    std::string synth = "synth " + std::to_string(seconds) + " sine " + std::to_string(frequency);
    // The right channel sounds a fifth higher, in integer arithmetic: 440 gives 660. Swapped or
    // mixed channels therefore differ from the source.
    if (channels == 2) synth += " sine " + std::to_string(frequency * 3 / 2);
    const std::string command = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " +
        Quote(path) + " " + synth + " gain -6";
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
}

std::string Encode(const TestFolder& folder, const std::string& wav, const std::string& name,
                   const std::string& lameOptions) {
    const std::string path = folder / name;
    // lameOptions goes in unquoted so that the shell splits it into separate arguments; only the
    // paths are quoted.
    const std::string command = "lame --quiet " + lameOptions + " " + Quote(wav) + " " + Quote(path);
    EXPECT_EQ(Shell(command), 0) << command;
    return path;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte as it is, whitespace included. A file that cannot be
    // opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> Mpg123Decode(const std::string& mp3) {
    std::string raw;
    // The exit status is ignored and messages are dropped, so a damaged source yields whatever was
    // decoded, possibly nothing. Callers that need a reference must check that it is not empty.
    Shell("mpg123 -q -s " + Quote(mp3) + " 2>/dev/null", &raw);
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<std::int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::string ProbeRateChannels(const std::string& path) {
    std::string out;
    Shell("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of csv=p=0 " + Quote(path),
          &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == ',')) out.pop_back();
    return out;
}

double Correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t n) {
    // Clipped to the shorter input, so a difference in length does not show here and has to be
    // compared separately.
    n = std::min({n, a.size(), b.size()});
    if (n == 0) return 0;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = a[i], y = b[i];
        sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
    const double cov = sab - sa * sb / static_cast<double>(n);
    const double va = saa - sa * sa / static_cast<double>(n), vb = sbb - sb * sb / static_cast<double>(n);
    // Level does not matter: {1,2,3} against {2,4,6} gives cov 4, va 2 and vb 8, hence 4 /
    // sqrt(16) = 1. With no variance to divide by, two flat signals count as equal (1) and a flat
    // one against a varying one as unrelated (0).
    return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : (va == vb ? 1.0 : 0.0);
}

double ToneEnergy(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t from,
                  std::size_t count, double rate, double frequency) {
    // Goertzel at one frequency.
    const double w = 2 * M_PI * frequency / rate;
    const double k = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    std::size_t used = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        // from and count are in frames, not samples: frame 10 of the right channel in stereo is
        // sample 21.
        const std::size_t at = i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel);
        if (at >= samples.size()) break;
        const double s0 = samples[at] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s0;
        ++used;
    }
    if (used == 0) return 0;
    // Squared magnitude over the square of the samples actually used, so the result does not grow
    // with count. A sine of amplitude 0.5 of full scale gives about 0.5 * 0.5 / 4 = 0.0625 at its
    // own frequency.
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / static_cast<double>(used * used);
}

namespace {

// The run being filled; null outside RunReader. The writer is created through a plain function
// with no argument for the run, hence the global.
ReaderRun* collecting = nullptr;

class CollectingWriter : public Writer {
public:
    bool Write(const std::uint8_t* data, std::uint32_t length) override {
        // Recorded before anything else, so empty writes are listed too.
        collecting->writeLengths.push_back(length);
        const std::size_t before = collecting->samples.size();
        collecting->samples.resize(before + length / 2);
        // Skipped for an empty write, whose data pointer need not be valid for memcpy.
        if (length) std::memcpy(collecting->samples.data() + before, data, length / 2 * 2);
        return true;
    }
};

std::unique_ptr<Writer> CreateCollectingWriter(ConversionContext&, const WaveFormat* inputFormat, bool& opened) {
    opened = true;
    collecting->stageCreated = true;
    const WaveFormat f = *inputFormat;
    collecting->format = {f.formatTag,  f.channels,      f.samplesPerSec, f.avgBytesPerSec,
                          f.blockAlign, f.bitsPerSample, f.extraSize};
    return std::make_unique<CollectingWriter>();
}

}  // namespace

ReaderRun RunReader(const std::string& mp3, XaudioBinding& binding, int maxBlocks) {
    ReaderRun run;
    collecting = &run;
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    // The single entry has the same key as settings.outputFormat, so the conversion context is
    // given the collecting writer for its target.
    const WriterTable writers{{{kOutputWav, CreateCollectingWriter}}};
    ConversionContext context(settings, writers);
    {
        // The inner block destroys the reader while collecting still points to run, so anything
        // written during destruction is kept too.
        Mp3Reader reader(mp3, context, run.code, binding);
        reader.GetProgress(run.progress);
        // Taken before the first ProcessNextBlock, to tell apart what the constructor alone wrote.
        run.bytesAfterConstructor = run.samples.size() * 2;
        if (run.code == ConvertError::kOk) {
            // The limit keeps a reader that never reports its end from hanging the test. The final
            // false is recorded before the loop stops.
            for (int i = 0; i < maxBlocks; ++i) {
                const bool more = reader.ProcessNextBlock();
                run.moreAfterBlock.push_back(more);
                if (!more) break;
            }
        }
    }
    collecting = nullptr;
    return run;
}

}  // namespace kestrov::test
