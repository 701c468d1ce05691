// Any bytes as a source of the library reader: the probe, the protection
// check, the first decoded frames and the first blocks through the real WAV
// writer must neither crash, hang nor allocate without bound.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/AvFileReader.h"
#include "engine/ConversionContext.h"
#include "engine/ConversionSettings.h"
#include "engine/OutputStage.h"

namespace {

// Blocks of half a megabyte of PCM each; a few reach past the first frames.
constexpr int kMostBlocks = 8;

std::string TemporaryPath(const char* pattern) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/" + pattern;
    const int fd = mkstemp(path.data());
    if (fd < 0) return {};
    close(fd);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string source = TemporaryPath("kestrov-fuzz-src-XXXXXX");
    static const std::string output = TemporaryPath("kestrov-fuzz-out-XXXXXX");
    if (source.empty() || output.empty()) return 0;

    if (std::FILE* file = std::fopen(source.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    } else {
        return 0;
    }

    kestrov::ConversionSettings settings;
    settings.outputFormat = kestrov::kOutputWav;
    kestrov::ConversionContext context(settings, kestrov::DefaultWriterTable());
    context.outputPath = output;
    kestrov::ConvertError code = kestrov::ConvertError::kOk;
    auto reader = kestrov::CreateAvFileReader(source, context, code);
    for (int block = 0; block < kMostBlocks && reader->ProcessNextBlock(); ++block) {
    }
    std::uint32_t progress[2] = {0, 0};
    reader->GetProgress(progress);
    reader.reset();
    return 0;
}
