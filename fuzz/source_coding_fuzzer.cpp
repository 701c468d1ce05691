// Any bytes as a source that --copy-same judges: the MP3 frame walk after
// stacked ID3v2 tags, the wave record, and the copy rule for every target
// must neither crash nor hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/formats/SourceCoding.h"
#include "engine/pipeline/Reader.h"
#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string source = kestrov::fuzz::TemporaryPath("kestrov-fuzz-coding-XXXXXX");
    if (source.empty()) return 0;
    std::FILE* file = std::fopen(source.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const kestrov::SourceCoding coding = kestrov::InspectSourceCoding(source);
    kestrov::ConversionSettings settings;
    settings.copySame = true;
    for (std::uint8_t target = kestrov::kOutputWav; target <= kestrov::kOutputAac; ++target) {
        settings.outputFormat = target;
        volatile bool copies = kestrov::CopiesAsTarget(coding, settings);
        (void)copies;
    }
    return 0;
}
