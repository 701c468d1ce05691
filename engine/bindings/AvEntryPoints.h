// The engine's FFmpeg-backed entry points, one row each (see acm/AvModule.h).
// A reader or writer factory over FFmpeg is one row here, for example
//
//     X(std::unique_ptr<Reader>, CreateAvReader,
//       (const std::string& sourcePath, ConversionContext& context, ConvertError& code),
//       (sourcePath, context, code), (code = ConvertError::kCodecUnavailable, std::make_unique<Reader>()))
//     X(std::unique_ptr<Writer>, CreateAacWriter,
//       (ConversionContext& context, const WaveFormat* inputFormat, bool& opened),
//       (context, inputFormat, opened), (opened = false, nullptr))
//
// with its header included below; the reader and writer tables name the
// factory as before.
#pragma once

#include <memory>
#include <string>

#include "engine/formats/SourceCoding.h"
#include "engine/readers/AvFileReader.h"
#include "engine/tags/AvTags.h"
#include "engine/writers/AacWriter.h"

#define KESTROV_ENGINE_AV_ENTRY_POINTS(X)                                                                           \
    X(std::unique_ptr<Reader>, CreateAvFileReader,                                                                  \
      (const std::string& sourcePath, ConversionContext& context, ConvertError& code), (sourcePath, context, code), \
      (code = ConvertError::kCodecUnavailable, std::make_unique<Reader>()))                                         \
    X(std::unique_ptr<Writer>, CreateAacWriter,                                                                     \
      (ConversionContext & context, const WaveFormat* inputFormat, bool& opened), (context, inputFormat, opened),   \
      (opened = false, nullptr))                                                                                    \
    X(bool, ReadAvTags, (const std::string& path, std::vector<std::pair<std::string, std::string>>& tags),          \
      (path, tags), false)                                                                                          \
    X(bool, ReadAvAudioFacts, (const std::string& path, AvAudioFacts& facts), (path, facts), false)
