// The readers and writers of this build, one factory each; the reader and
// writer tables name them.
#pragma once

#include "engine/FileOutput.h"
#include "engine/Readers.h"

namespace kestrov {

std::unique_ptr<CLReadDecodeBase> CreateWaveReader(const std::string& sourcePath, ConversionContext& context,
                                                   std::uint8_t& code);
std::unique_ptr<CLReadDecodeBase> CreateMp3Reader(const std::string& sourcePath, ConversionContext& context,
                                                  std::uint8_t& code);
std::unique_ptr<CLReadDecodeBase> CreateWmaReader(const std::string& sourcePath, ConversionContext& context,
                                                  std::uint8_t& code);

std::unique_ptr<clFileOutputBase> CreateWaveWriter(ConversionContext& context, const WaveFormat* inputFormat,
                                                   std::uint8_t& opened);
std::unique_ptr<clFileOutputBase> CreateMp3Writer(ConversionContext& context, const WaveFormat* inputFormat,
                                                  std::uint8_t& opened);
std::unique_ptr<clFileOutputBase> CreateWmaWriter(ConversionContext& context, const WaveFormat* inputFormat,
                                                  std::uint8_t& opened);

}  // namespace kestrov
