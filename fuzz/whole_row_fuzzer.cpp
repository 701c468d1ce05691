// Any bytes as one row, as the run converts it: the reader its extension
// names (by what the bytes look like), the FLAC or MP3 writer, the end of the
// output, and the tag copy into it. None of it may crash, hang or allocate
// without bound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/readers/Readers.h"
#include "engine/tags/TagCopy.h"
#include "fuzz/RowFuzzing.h"

namespace {

// Blocks of up to three seconds each: enough for the writer to encode and
// the stage to finish a real output.
constexpr int kMostBlocks = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    using namespace kestrov::fuzz;
    static const std::string stem = TemporaryPath("kestrov-fuzz-row-XXXXXX");
    if (stem.empty()) return 0;
    const std::string source = stem + SourceExtension(data, size);
    if (!WriteWholeFile(source, data, size)) return 0;

    const TargetKind target = size % 2 == 0 ? TargetKind{kOutputFlac, ".flac"} : TargetKind{kOutputMp3, ".mp3"};
    ConversionSettings settings;
    settings.outputFormat = target.outputFormat;
    settings.tags.id3v23 = size % 4 == 1;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = stem + "-pending";
    ConvertError code = ConvertError::kOk;
    std::unique_ptr<Reader> reader = CreateReader(DefaultReaderTable(), source, context, code);
    bool finished = false;
    if (reader && code == ConvertError::kOk) {
        for (int block = 0; block < kMostBlocks && reader->ProcessNextBlock(); ++block) {
        }
        if (OutputStage* stage = context.outputStage.load()) finished = stage->Finish();
    }
    reader.reset();
    const ChainFailures& failures = context.failures;
    if (finished && !failures.Has(RowProblem::kReadFailed) && !failures.Has(RowProblem::kWriteFailed) &&
        !failures.Has(RowProblem::kNoAudio)) {
        bool damaged = false;
        std::size_t pictures = 0;
        CopyTags(source, context.outputPath, target.extension, settings.tags, nullptr, &damaged, &pictures);
    }
    std::remove(source.c_str());
    std::remove(context.outputPath.c_str());
    return 0;
}
