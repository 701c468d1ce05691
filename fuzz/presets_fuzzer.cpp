// Any bytes as the presets file: the book must neither crash nor keep a
// preset outside what the front ends can apply.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/batch/Presets.h"
#include "fuzz/RowFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    static const std::string path = fuzz::TemporaryPath("kestrov-fuzz-presets-XXXXXX");
    if (path.empty()) return 0;
    if (!fuzz::WriteWholeFile(path, data, size)) return 0;
    const PresetBook book(path);
    for (const Preset& preset : book.Presets()) {
        if (!IsPresetName(preset.name) || !QualityFits(preset.target, preset.quality) ||
            (preset.maxArtSize != 0 && (preset.maxArtSize < kLeastArtSize || preset.maxArtSize > kMostArtSize)))
            std::abort();
        volatile std::size_t length = PresetSummary(preset).size();
        (void)length;
    }
    std::remove(path.c_str());
    return 0;
}
