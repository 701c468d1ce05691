// One fuzz input as a source file, read by a reader into the real WAV
// writer for at most a few blocks; shared by the reader fuzzers.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/pipeline/OutputStage.h"
#include "engine/run/ConversionContext.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov::fuzz {

inline std::string TemporaryPath(const char* pattern) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/" + pattern;
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

// create(path, context, code) makes the reader under test.
template <typename Create>
int ReadAsSource(const std::uint8_t* data, std::size_t size, int mostBlocks, Create create) {
    static const std::string source = TemporaryPath("kestrov-fuzz-src-XXXXXX");
    static const std::string output = TemporaryPath("kestrov-fuzz-out-XXXXXX");
    if (source.empty() || output.empty()) return 0;

    if (std::FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }

    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = output;
    ConvertError code = ConvertError::kOk;
    auto reader = create(source, context, code);
    for (int block = 0; block < mostBlocks && reader->ProcessNextBlock(); ++block) {
    }
    std::uint32_t progress[2] = {0, 0};
    reader->GetProgress(progress);
    reader.reset();
    return 0;
}

}  // namespace kestrov::fuzz
