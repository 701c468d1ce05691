// The Opus writer's factory; the target table names it.
#pragma once

#include <memory>

#include "engine/pipeline/OutputStage.h"

namespace kestrov {

std::unique_ptr<Writer> CreateOpusWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened);

}  // namespace kestrov
