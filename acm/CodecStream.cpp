/*
 * Opens the stream between a compressed record and PCM: whichever side DescribePcm accepts fixes
 * the direction, the other side's record goes through ReadCodecFormat, and the codec's row
 * supplies the decoder or encoder.
 */
#include "acm/CodecStream.h"

#include "acm/CodecFormat.h"
#include "acm/PcmFormat.h"
#include "acm/WaveCodecs.h"

namespace kestrov::acm {
namespace {

bool IsPcmTag(std::uint16_t tag) {
    return tag == kWaveFormatPcm || tag == kWaveFormatIeeeFloat;
}

}  // namespace

int OpenCodecStream(const WaveFormat* source, const WaveFormat* destination, std::unique_ptr<Stream>& stream) {
    stream.reset();
    if (!source || !destination) return kAcmBadFormat;
    PcmLayout sourcePcm, destinationPcm;
    const bool fromPcm = DescribePcm(source, sourcePcm);
    const bool toPcm = DescribePcm(destination, destinationPcm);
    // A PCM tag that DescribePcm refuses is a broken record, not another codec.
    if ((!fromPcm && IsPcmTag(source->formatTag)) || (!toPcm && IsPcmTag(destination->formatTag))) return kAcmBadFormat;

    const CodecUse use = fromPcm ? CodecUse::Encode : CodecUse::Decode;
    const WaveFormat* coded = fromPcm ? destination : source;
    const PcmLayout& pcm = fromPcm ? sourcePcm : destinationPcm;
    CodecFormat codec;
    // With two codecs the source is checked here first, so a broken source answers kAcmBadFormat
    // rather than kAcmNotPossible.
    const int read = ReadCodecFormat(coded, use, codec);
    if (read != kAcmOk) return read;
    // Must come before the next check: with no PCM side, pcm refers to a layout that DescribePcm
    // refused.
    if (fromPcm == toPcm) return kAcmNotPossible;  // codec to codec
    if (pcm.rate != codec.rate || pcm.channels != codec.channels) return kAcmNotPossible;

    const WaveCodec& row = *codec.codec;
    if (use == CodecUse::Decode) return row.openDecoder ? row.openDecoder(codec, source, pcm, stream) : kAcmNotPossible;
    return row.openEncoder ? row.openEncoder(codec, pcm, stream) : kAcmNotPossible;
}

}  // namespace kestrov::acm
