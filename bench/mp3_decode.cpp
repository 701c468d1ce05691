// kestrov-mp3-decode: one MP3 file to a 44.1 kHz 16-bit stereo WAV through
// the MP3 reader and the WAV writer, as the conversion run drives them;
// mp3dec.sh times it against mpg123.
//
//   kestrov-mp3-decode SOURCE.mp3 TARGET.wav
#include <cstdio>

#include "engine/pipeline/OutputStage.h"
#include "engine/readers/Mp3Reader.h"
#include "engine/run/ConversionContext.h"

int main(int argc, char** argv) {
    using namespace kestrov;
    if (argc != 3) {
        std::fprintf(stderr, "usage: kestrov-mp3-decode SOURCE.mp3 TARGET.wav\n");
        return 2;
    }
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    ConversionContext context(settings, DefaultWriterTable());
    context.outputPath = argv[2];
    ConvertError code = ConvertError::kOk;
    {
        const std::unique_ptr<Reader> reader = CreateMp3Reader(argv[1], context, code);
        if (code == ConvertError::kOk)
            while (reader->ProcessNextBlock()) {
            }
    }
    if (code != ConvertError::kOk || context.failures.Has(RowProblem::kWriteFailed)) {
        std::fprintf(stderr, "kestrov-mp3-decode: failed with code %d\n", static_cast<int>(code));
        return 1;
    }
    return 0;
}
