// Any bytes as a WAV source of the plan check's output estimate: the walk of
// its head must neither crash nor read past what it read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/batch/PlanCheck.h"
#include "fuzz/RowFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    static const std::string stem = fuzz::TemporaryPath("kestrov-fuzz-plan-XXXXXX");
    if (stem.empty()) return 0;
    const std::string source = stem + ".wav";
    if (!fuzz::WriteWholeFile(source, data, size)) return 0;
    ConversionSettings settings;
    for (const std::uint8_t target : {kOutputWav, kOutputMp3, kOutputWma}) {
        settings.outputFormat = target;
        volatile std::uint64_t estimate = EstimatedOutputBytes(source, settings);
        (void)estimate;
    }
    std::remove(source.c_str());
    return 0;
}
