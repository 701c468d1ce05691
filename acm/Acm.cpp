// Opening a stream: PCM on both sides is ours; anything with a codec on one
// side goes to the codec streams, which refuse pairs they cannot serve.
#include "acm/Acm.h"

#include "acm/CodecStream.h"
#include "acm/PcmFormat.h"
#include "acm/PcmStream.h"

namespace kestrov::acm {
namespace {

// A record no stream could serve, whatever its tag.
bool IsMalformed(const WaveFormat* format) {
    if (!format || format->channels == 0 || format->samplesPerSec == 0) return true;
    // A plain PCM record that is not one of our layouts (12-bit, short block align).
    PcmLayout layout;
    return format->formatTag == kWaveFormatPcm && !DescribePcm(format, layout);
}

}  // namespace

int OpenStream(const WaveFormat* source, const WaveFormat* destination, std::unique_ptr<Stream>& stream) {
    stream.reset();
    if (IsMalformed(source) || IsMalformed(destination)) return kAcmBadFormat;
    PcmLayout from, to;
    if (DescribePcm(source, from) && DescribePcm(destination, to)) return PcmStream::Open(from, to, stream);
    const int result = OpenCodecStream(source, destination, stream);
    if (result != kAcmOk) stream.reset();
    return result;
}

}  // namespace kestrov::acm
