// What the tag copy and whole-row fuzzers share: a fuzz input kept as a source
// file named by what its bytes look like, and finished outputs of each target
// kind made by the engine's own writers, as a row leaves them for its tags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pipeline/OutputStage.h"
#include "engine/pipeline/Reader.h"
#include "engine/run/ConversionContext.h"
#include "engine/run/ConversionSettings.h"
#include "fuzz/ReaderFuzzing.h"
#include "support/ByteCursor.h"

namespace kestrov::fuzz {

struct TargetKind {
    std::uint8_t outputFormat;
    const char* extension;
};

inline constexpr TargetKind kTargetKinds[] = {
    {kOutputWav, ".wav"},    {kOutputMp3, ".mp3"},   {kOutputWma, ".wma"}, {kOutputFlac, ".flac"},
    {kOutputVorbis, ".ogg"}, {kOutputOpus, ".opus"}, {kOutputAac, ".m4a"},
};

// The extension a file of these bytes would have: the reader and the tag
// copy both go by it.
inline const char* SourceExtension(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kAsfGuid[] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    const ByteCursor bytes(data, size);
    if (bytes.NextIs("RIFF") || bytes.NextIs("RIFX") || bytes.NextIs("RF64")) return ".wav";
    if (bytes.NextIs("fLaC")) return ".flac";
    if (bytes.NextIs("OggS")) {
        ByteCursor page = bytes;
        return page.Skip(28) && page.NextIs("OpusHead") ? ".opus" : ".ogg";
    }
    if (bytes.NextIs(std::string_view(reinterpret_cast<const char*>(kAsfGuid), sizeof kAsfGuid))) return ".wma";
    ByteCursor box = bytes;
    if (box.Skip(4) && box.NextIs("ftyp")) return ".m4a";
    return ".mp3";
}

inline bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::uint8_t buffer[65536];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file))
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    return bytes;
}

// A tenth of a second of quiet stereo through the writer of kind, finished:
// the bytes of an output waiting for its tags (empty when the writer failed).
inline std::vector<std::uint8_t> FinishedOutput(const TargetKind& kind) {
    const std::string path = TemporaryPath("kestrov-fuzz-made-XXXXXX");
    if (path.empty()) return {};
    ConversionSettings settings;
    settings.outputFormat = kind.outputFormat;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = path;
    const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
    bool opened = false;
    bool finished = false;
    {
        OutputStage stage(context, &pcm, opened);
        if (opened) {
            std::vector<std::uint8_t> quiet(4410 * 4, 0);
            quiet[0] = 1;  // not all zero: an encoder may drop pure silence
            stage.Write(quiet.data(), static_cast<std::uint32_t>(quiet.size()));
            finished = stage.Finish();
        }
    }
    const bool written = finished && !context.failures.Has(RowProblem::kWriteFailed);
    std::vector<std::uint8_t> bytes = written ? ReadWholeFile(path) : std::vector<std::uint8_t>{};
    std::remove(path.c_str());
    return bytes;
}

}  // namespace kestrov::fuzz
