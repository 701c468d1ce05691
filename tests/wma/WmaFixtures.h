// Fixtures of the WMA tests: files made by ffmpeg at test time, checks by
// ffprobe and ffmpeg, and crafted ASF headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include "support/Bytes.h"
#include "tests/support/Shell.h"

namespace kestrov::test {

inline std::string Quote(const std::string& text) {
    return ShellQuote(text);
}

// Runs command with standard error thrown away; its standard output is the result.
inline ShellResult Shell(const std::string& command) {
    return RunShell(command + " 2>/dev/null");
}

// A tone of `seconds` made by ffmpeg and encoded with `codec` ("wmav1", "wmav2", "pcm_s16le"...).
inline bool MakeTone(const std::string& path, const std::string& codec, int rate, int channels, double seconds,
                     const std::string& extra = "") {
    const std::string command = "ffmpeg -nostdin -y -v error -f lavfi -i 'sine=f=441:r=" + std::to_string(rate) +
        ":d=" + std::to_string(seconds) + "' -ac " + std::to_string(channels) + " -c:a " + codec + " " + extra + " " +
        Quote(path);
    return Shell(command).status == 0;
}

// Interleaved 16-bit samples as ffmpeg decodes the file.
inline std::vector<std::int16_t> FfmpegDecode(const std::string& path) {
    const ShellResult r = Shell("ffmpeg -nostdin -v error -i " + Quote(path) + " -f s16le -c:a pcm_s16le -");
    std::vector<std::int16_t> samples(r.output.size() / 2);
    std::memcpy(samples.data(), r.output.data(), samples.size() * 2);
    return samples;
}

// "codec,rate,channels,bit_rate" of the first audio stream.
inline std::string Probe(const std::string& path) {
    std::string out = Shell(
                          "ffprobe -v error -select_streams a:0 -show_entries "
                          "stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0 " +
                          Quote(path))
                          .output;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// GUIDs as stored in the file.
inline const std::vector<std::uint8_t> kContentEncryptionGuid = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                                                 0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
inline const std::vector<std::uint8_t> kExtendedContentEncryptionGuid = {
    0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C, 0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
inline const std::vector<std::uint8_t> kStreamPropertiesGuid = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                                0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// The file with an object of the given GUID and body inserted first into
// its header object, the header's size and object count raised to match.
inline std::vector<std::uint8_t> WithHeaderObject(std::vector<std::uint8_t> asf, const std::vector<std::uint8_t>& guid,
                                                  const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> object(guid);
    object.resize(24);
    WriteLe64(&object.at(16), 24 + body.size());
    object.insert(object.end(), body.begin(), body.end());
    asf.insert(asf.begin() + 30, object.begin(), object.end());
    WriteLe64(&asf.at(16), ReadLe64(&asf.at(16)) + object.size());
    WriteLe32(&asf.at(24), ReadLe32(&asf.at(24)) + 1);
    return asf;
}

// Where the audio stream's wave format starts in the header, or 0.
inline std::size_t WaveFormatOffset(const std::vector<std::uint8_t>& asf) {
    for (std::size_t at = 30; at + 24 + 54 + 18 <= asf.size(); ++at) {
        if (std::equal(kStreamPropertiesGuid.begin(), kStreamPropertiesGuid.end(), asf.begin() + at))
            return at + 24 + 54;
    }
    return 0;
}

}  // namespace kestrov::test
