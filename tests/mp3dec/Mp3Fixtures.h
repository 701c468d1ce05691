// Sources made at test time with sox and lame, mpg123's own decoding as the
// reference, and an in-process run of the MP3 reader into a writer that
// keeps the PCM it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "acm/WaveFormat.h"
#include "engine/bindings/XaudioBinding.h"
#include "engine/pipeline/Reader.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {

std::string Quote(const std::string& text);
// Runs a shell command; its exit status (-1 when it did not exit).
int Shell(const std::string& command, std::string* output = nullptr);

// A WAV of `seconds` of a sine (stereo: another frequency on the right) made by sox.
std::string MakeTone(const TestFolder& folder, const std::string& name, int rate, int channels, double seconds,
                     int frequency = 440);
// lame's encoding of wav with the given options, into folder/name.
std::string Encode(const TestFolder& folder, const std::string& wav, const std::string& name,
                   const std::string& lameOptions);
std::vector<std::uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// mpg123's decoding: 16-bit samples as `mpg123 -s` writes them.
std::vector<std::int16_t> Mpg123Decode(const std::string& mp3);
// "rate,channels" of the first audio stream, as ffprobe reads it.
std::string ProbeRateChannels(const std::string& path);

// Pearson correlation of the first n samples of a and b.
double Correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b, std::size_t n);
// Energy of frequency (Hz) in samples[from, from + count) of one channel, per sample.
double ToneEnergy(const std::vector<std::int16_t>& samples, int channels, int channel, std::size_t from,
                  std::size_t count, double rate, double frequency);

// The fields of a WaveFormat, unpacked so that tests may bind them by reference.
struct PlainFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// What one in-process run of the MP3 reader gave.
struct ReaderRun {
    ConvertError code = static_cast<ConvertError>(0xFF);  // none yet
    bool stageCreated = false;                            // the writer was asked for
    PlainFormat format;                                   // the decoded format the output stage was given
    std::vector<std::int16_t> samples;
    std::vector<std::uint32_t> writeLengths;   // every Write the writer saw
    std::vector<std::uint8_t> moreAfterBlock;  // ProcessNextBlock's answers
    std::uint32_t progress[2] = {0, 0};        // after the constructor
    std::size_t bytesAfterConstructor = 0;
};

// Builds the reader for mp3 with a collecting writer, drives it to the end
// (at most maxBlocks), destroys it.
ReaderRun RunReader(const std::string& mp3, XaudioBinding& binding = XaudioBinding::Shared(), int maxBlocks = 100000);

}  // namespace kestrov::test
