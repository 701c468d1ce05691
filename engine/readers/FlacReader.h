// The FLAC reader: native FLAC streams decoded by libFLAC, which the FLAC
// writer links already, so that the commonest lossless source loads no
// FFmpeg. Samples go on at the stream's own width (16, 24 or 32 bits, narrower
// ones at the top of the next); the speakers are FLAC's for the count, or a
// WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment's. Audio lost part-way (a frame
// that fails its check, a stream cut short of its declared length) keeps
// what decodes and is reported with where it was lost; a stream whose audio
// does not match its MD5 signature is reported at the end. Ogg FLAC goes to
// the library reader.
#pragma once

#include <memory>
#include <string>

#include "engine/pipeline/Reader.h"
#include "engine/run/ConversionContext.h"

namespace kestrov {

// The source table's factory for this reader.
std::unique_ptr<Reader> CreateFlacReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);

}  // namespace kestrov
