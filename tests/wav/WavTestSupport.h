// Shared pieces of the WAV tests: a temporary folder, little-endian fields,
// the real conversion chain driven in-process, and the outside tools (ffmpeg,
// ffprobe) that make sources and check outputs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/readers/WavReader.h"
#include "engine/run/ConversionContext.h"
#include "engine/run/ConversionSettings.h"
#include "support/Bytes.h"
#include "tests/support/Shell.h"

namespace kestrov::test {

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrov-wav-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A field of a packed record by value: gtest's checks take references, which
// a packed field cannot give.
template <typename T>
T Field(T value) {
    return value;
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// At an offset of a file's bytes; an offset past the end throws, so that a test fails, not reads on.
inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return ReadLe32(&b.at(at + 3) - 3);
}
inline std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return ReadLe16(&b.at(at + 1) - 1);
}
inline std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at) + 4);
}

// Standard output of a shell command; status is its exit status.
inline std::string Capture(const std::string& command, int* status = nullptr) {
    ShellResult result = RunShell(command);
    if (status) *status = result.status;
    return result.output;
}

inline bool RunTool(const std::string& command) {
    int status = 0;
    Capture(command + " >/dev/null 2>&1", &status);
    return status == 0;
}

inline std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// What ffprobe says of a file's first audio stream.
struct Probe {
    std::string codec;
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
};

inline Probe ProbeAudio(const std::string& path) {
    const std::string text = Capture(
        "ffprobe -v error -select_streams a:0 -show_entries "
        "stream=codec_name,sample_rate,channels -of default=nw=1 " +
        Quoted(path));
    Probe probe;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) {
            const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
            if (key == "codec_name") probe.codec = value;
            if (key == "sample_rate") probe.rate = static_cast<std::uint32_t>(std::stoul(value));
            if (key == "channels") probe.channels = static_cast<std::uint32_t>(std::stoul(value));
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return probe;
}

// A file decoded by ffmpeg to interleaved float at its own rate and channels.
inline std::vector<float> DecodeWithFfmpeg(const std::string& path) {
    const std::string raw = Capture("ffmpeg -v error -i " + Quoted(path) + " -f f32le -");
    std::vector<float> samples(raw.size() / sizeof(float));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

// The whole chain for one file, as the run drives it: reader, output stage,
// writer in the settings' target format. The reader's code, and writeFailed.
struct Outcome {
    ConvertError code = ConvertError::kOk;
    bool writeFailed = false;
};

inline Outcome ConvertInProcess(const std::string& source, const std::string& destination,
                                const ConversionSettings& settings) {
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = destination;
    Outcome outcome;
    auto reader = CreateWaveReader(source, context, outcome.code);
    if (outcome.code == ConvertError::kOk)
        while (reader->ProcessNextBlock()) {
        }
    reader.reset();
    outcome.writeFailed = context.failures.Has(RowProblem::kWriteFailed);
    return outcome;
}

inline ConversionSettings WavSettings() {
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    return settings;
}

}  // namespace kestrov::test
