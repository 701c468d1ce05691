// The readers and writers of this build, one factory each; the reader and
// writer tables name them.
#pragma once

#include "engine/OutputStage.h"
#include "engine/Readers.h"

namespace kestrov {

// The run looks at code once, right after creation, and reports a null reader as an unsupported
// file type whatever code holds. The context must outlive the reader, which raises flags in it
// while reading.
std::unique_ptr<Reader> CreateWaveReader(const std::string& sourcePath, ConversionContext& context,
                                         ConvertError& code);
std::unique_ptr<Reader> CreateMp3Reader(const std::string& sourcePath, ConversionContext& context,
                                        ConvertError& code);
// Protection met during reading arrives through context.protectedSource, as code is no longer
// looked at by then.
std::unique_ptr<Reader> CreateWmaReader(const std::string& sourcePath, ConversionContext& context,
                                        ConvertError& code);

// Data too long for the header raises context.sizeLimitReached, which the run checks before
// writeFailed, so the row gets the 4 GB message instead of the general write error.
std::unique_ptr<Writer> CreateWaveWriter(ConversionContext& context, const WaveFormat* inputFormat,
                                         bool& opened);
// Files may convert at once, so calls can overlap, each with its own context but with one shared
// encoder binding.
std::unique_ptr<Writer> CreateMp3Writer(ConversionContext& context, const WaveFormat* inputFormat,
                                        bool& opened);
std::unique_ptr<Writer> CreateWmaWriter(ConversionContext& context, const WaveFormat* inputFormat,
                                        bool& opened);
std::unique_ptr<Writer> CreateFlacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
std::unique_ptr<Writer> CreateVorbisWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
std::unique_ptr<Writer> CreateOpusWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);
// Over FFmpeg, which none of the others include.
std::unique_ptr<Writer> CreateAacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
