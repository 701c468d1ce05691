// What makes a writer, apart from the output stage, so that the table of
// targets (and the front ends that read it) names writers without the
// pipeline's headers.
#pragma once

#include <memory>

namespace kestrov {

struct ConversionContext;
struct WaveFormat;
class Writer;

// Worker, from the stage's constructor. Creates a writer on
// context.outputPath for input in inputFormat (valid only during the call).
// Raises opened first and clears it when the file, the encoder or the
// converter cannot be set up; the writer is kept.
using WriterFactory = std::unique_ptr<Writer> (*)(ConversionContext& context, const WaveFormat* inputFormat,
                                                  bool& opened);

}  // namespace kestrov
