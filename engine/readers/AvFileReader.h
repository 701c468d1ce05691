// The reader of every source the demuxing library recognises that no other
// reader owns (FLAC, Ogg Vorbis and Opus, AAC and ALAC in MP4, AIFF, ...):
// decodes the first audio stream and pushes its PCM, in the source's own
// rate, channels and sample width, to its output stage.
//
// Nothing of the libraries shows here, so that the reader can move behind a
// module that is loaded on first use. What the headers claim is not taken on
// trust: the output's format is that of the first decoded audio, a source
// that decodes to no audio is refused, and later audio of another format is
// converted to the first.
#pragma once

#include <memory>
#include <string>

#include "engine/pipeline/Reader.h"
#include "engine/run/ConversionContext.h"

namespace kestrov {

// The reader table's factory. code: kOk; kReadFailed for a file that is not
// one the library reads or that damage stops before any audio; kNoAudio for
// one with no audio stream or none that decodes; kProtected for encrypted
// audio; kCodecUnavailable when no decoder is built in; kFormatUnsupported
// for a rate or channel count no target takes; kNotRegularFile for a FIFO,
// device or socket; kTooManyTags for a FLAC or Ogg file that declares more
// than kMostTags tags; kOutputFailed, kNoMemory. The context's cancel ends
// the open and every read of the source at once.
std::unique_ptr<Reader> CreateAvFileReader(const std::string& sourcePath, ConversionContext& context,
                                           ConvertError& code);

}  // namespace kestrov
