// Shared pieces of the MP3 encoder tests: synthesised PCM, the writer driven
// directly with a context, and the outside tools (ffprobe, ffmpeg, mpg123,
// lame, sox) that make sources and check the files.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/run/ConversionContext.h"
#include "engine/writers/Mp3Writer.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {

// Interleaved 16-bit PCM: a sine of frequency Hz at -6 dBFS on every channel.
inline std::vector<std::uint8_t> TonePcm(std::uint32_t rate, std::uint16_t channels, double seconds,
                                         double frequency = 1000.0) {
    const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
    std::vector<std::uint8_t> bytes(frames * channels * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        for (std::uint16_t c = 0; c < channels; ++c) std::memcpy(&bytes[(i * channels + c) * 2], &s, 2);
    }
    return bytes;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string Quote(const std::string& text) {
    return ShellQuote(text);
}

// Standard output (and, with mergeErrors, standard error) of a shell command.
inline ShellResult Shell(const std::string& command, bool mergeErrors = false) {
    return RunShell(command + (mergeErrors ? " 2>&1" : " 2>/dev/null"));
}

// "codec,rate,channels" of the first audio stream, as ffprobe sees it.
inline std::string ProbeStream(const std::string& path) {
    std::string out = Shell(
                          "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,sample_rate,channels "
                          "-of csv=p=0 " +
                          Quote(path))
                          .output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ',')) out.pop_back();
    return out;
}

// Interleaved 16-bit samples as a decoder gives them.
inline std::vector<std::int16_t> ToSamples(const std::string& raw) {
    std::vector<std::int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

inline std::vector<std::int16_t> DecodeWithFfmpeg(const std::string& path) {
    return ToSamples(Shell("ffmpeg -nostdin -v error -i " + Quote(path) + " -f s16le -acodec pcm_s16le -").output);
}

inline std::vector<std::int16_t> DecodeWithMpg123(const std::string& path) {
    return ToSamples(Shell("mpg123 -q -s " + Quote(path)).output);
}

// Level and pitch of the first channel of interleaved samples.
struct ToneMeasure {
    double rmsDb = -999.0;
    double frequency = 0.0;
};

inline ToneMeasure MeasureTone(const std::vector<std::int16_t>& samples, unsigned channels, unsigned rate) {
    ToneMeasure m;
    const std::size_t frames = samples.size() / channels;
    // The edges carry the encoder's ramp-in and padding; measure the middle.
    const std::size_t from = frames / 8, to = frames - frames / 8;
    if (to <= from + 2) return m;
    double sum = 0;
    std::size_t crossings = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double v = samples[i * channels] / 32768.0;
        sum += v * v;
        if (i > from && (samples[(i - 1) * channels] < 0) != (samples[i * channels] < 0)) ++crossings;
    }
    m.rmsDb = 10.0 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
    m.frequency = static_cast<double>(crossings) / 2.0 * rate / static_cast<double>(to - from);
    return m;
}

inline ConversionSettings Mp3Settings(std::uint32_t rate, bool stereo, std::uint32_t bitrate) {
    ConversionSettings settings;
    settings.outputFormat = kOutputMp3;
    settings.mp3SampleRate = rate;
    settings.mp3Stereo = stereo ? 1 : 0;
    settings.mp3Bitrate = bitrate;
    return settings;
}

// One writer's life with the PCM given in blocks of the listed sizes (the
// rest in one block); what the run would see afterwards.
struct WriterOutcome {
    bool opened = false;
    bool writesSucceeded = true;
    bool writeFailed = false;
    bool finished = false;  // what the writer's Finish said
};

inline WriterOutcome WriteMp3(const std::string& path, const ConversionSettings& settings, const WaveFormat& input,
                              const std::vector<std::uint8_t>& pcm, const std::vector<std::uint32_t>& blocks = {},
                              BladeEncBinding& binding = BladeEncBinding::Shared()) {
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = path;
    WriterOutcome outcome;
    {
        Mp3Writer writer(context, &input, outcome.opened, binding);
        if (outcome.opened) {
            std::size_t at = 0;
            for (std::uint32_t n : blocks) {
                if (at + n > pcm.size()) break;
                outcome.writesSucceeded &= writer.Write(pcm.data() + at, n);
                at += n;
            }
            if (at < pcm.size())
                outcome.writesSucceeded &= writer.Write(pcm.data() + at, static_cast<std::uint32_t>(pcm.size() - at));
        }
        outcome.finished = writer.Finish();
    }
    outcome.writeFailed = context.failures.Has(RowProblem::kWriteFailed);
    return outcome;
}

}  // namespace kestrov::test
