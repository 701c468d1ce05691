// The AAC (M4A) writer's factory, over FFmpeg (which none of the other
// writers include); the target table names it.
#pragma once

#include <memory>

#include "engine/pipeline/OutputStage.h"

namespace kestrov {

std::unique_ptr<Writer> CreateAacWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
