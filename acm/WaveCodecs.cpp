#include "acm/WaveCodecs.h"

#include "acm/AvDecodeStream.h"
#include "acm/AvEncodeStream.h"
#include "acm/FormatCatalog.h"
#include "acm/LameEncodeStream.h"

namespace kestrov::acm {
namespace {

// The rates, widths and channel counts the catalogue offers.
constexpr std::uint32_t kPcmRates[] = {8000,  11025, 16000, 22050, 32000,
                                       44100, 48000, 88200, 96000};
constexpr std::uint16_t kPcmWidths[] = {8, 16, 24, 32};
// IEEE float is offered by kestrov-convert only, at the rates of studio work.
constexpr std::uint32_t kFloatRates[] = {44100, 48000, 96000};
constexpr std::uint16_t kFloatWidths[] = {32};
constexpr std::uint16_t kMonoAndStereo[] = {1, 2};
constexpr std::uint16_t kMono[] = {1};
constexpr std::uint32_t kCodecRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr std::uint32_t kGsm610Rates[] = {8000, 11025, 22050, 44100};
constexpr std::uint32_t kMpegLayer3Rates[] = {8000,  11025, 12000, 16000, 22050,
                                              24000, 32000, 44100, 48000};

// The libavcodec codecs behind the rows.
constexpr AvDecoding kImaAdpcmDecoding{AV_CODEC_ID_ADPCM_IMA_WAV, CodedUnit::Block};
constexpr AvDecoding kMsAdpcmDecoding{AV_CODEC_ID_ADPCM_MS, CodedUnit::Block};
constexpr AvDecoding kALawDecoding{AV_CODEC_ID_PCM_ALAW, CodedUnit::Sample};
constexpr AvDecoding kMuLawDecoding{AV_CODEC_ID_PCM_MULAW, CodedUnit::Sample};
constexpr AvDecoding kGsm610Decoding{AV_CODEC_ID_GSM_MS, CodedUnit::Block};
constexpr AvDecoding kMpegLayer3Decoding{AV_CODEC_ID_MP3, CodedUnit::ByteStream};

constexpr AvEncoding kImaAdpcmEncoding{AV_CODEC_ID_ADPCM_IMA_WAV, nullptr, false, true, false};
constexpr AvEncoding kMsAdpcmEncoding{AV_CODEC_ID_ADPCM_MS, nullptr, false, true, false};
constexpr AvEncoding kALawEncoding{AV_CODEC_ID_PCM_ALAW, nullptr, true, false, false};
constexpr AvEncoding kMuLawEncoding{AV_CODEC_ID_PCM_MULAW, nullptr, true, false, false};
// libavcodec has no GSM encoder of its own; the libgsm one may be absent.
constexpr AvEncoding kGsm610Encoding{AV_CODEC_ID_GSM_MS, "libgsm_ms", false, false, true};

template <const AvDecoding& D>
int OpenAvDecoder(const CodecFormat& codec, const WaveFormat* record, const PcmLayout& pcm,
                  std::unique_ptr<Stream>& stream) {
    return AvDecodeStream::Open(D, codec, record, pcm, stream);
}

template <const AvEncoding& E>
int OpenAvEncoder(const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream) {
    return AvEncodeStream::Open(E, codec, pcm, stream);
}

template <const AvEncoding& E>
bool AvEncoderPresent() {
    return FindAvEncoder(E) != nullptr;
}

FormatChoice ALawOf(std::uint32_t rate, std::uint16_t channels) {
    return LawChoice(kWaveFormatALaw, rate, channels);
}
FormatChoice MuLawOf(std::uint32_t rate, std::uint16_t channels) {
    return LawChoice(kWaveFormatMuLaw, rate, channels);
}
FormatChoice Gsm610Of(std::uint32_t rate, std::uint16_t) { return Gsm610Choice(rate); }

// kestrov-convert lists its names in this order, and the chooser its targets.
constexpr WaveCodec kWaveCodecs[] = {
    {kWaveFormatPcm, "PCM", "pcm", true, false,
     kPcmRates, kPcmWidths, kMonoAndStereo, &PcmFormats,
     nullptr, nullptr, nullptr, nullptr},
    {kWaveFormatIeeeFloat, "IEEE Float", "float", false, false,
     kFloatRates, kFloatWidths, kMonoAndStereo, &PcmFormats,
     nullptr, nullptr, nullptr, nullptr},
    {kWaveFormatImaAdpcm, "IMA ADPCM", "ima-adpcm", true, false,
     kCodecRates, {}, kMonoAndStereo, &EachRateAndChannels<ImaAdpcmChoice>,
     &ReadImaAdpcmRecord, &OpenAvDecoder<kImaAdpcmDecoding>, &OpenAvEncoder<kImaAdpcmEncoding>,
     &AvEncoderPresent<kImaAdpcmEncoding>},
    {kWaveFormatMsAdpcm, "Microsoft ADPCM", "ms-adpcm", true, false,
     kCodecRates, {}, kMonoAndStereo, &EachRateAndChannels<MsAdpcmChoice>,
     &ReadMsAdpcmRecord, &OpenAvDecoder<kMsAdpcmDecoding>, &OpenAvEncoder<kMsAdpcmEncoding>,
     &AvEncoderPresent<kMsAdpcmEncoding>},
    {kWaveFormatALaw, "CCITT A-Law", "alaw", true, false,
     kCodecRates, {}, kMonoAndStereo, &EachRateAndChannels<ALawOf>,
     &ReadLawRecord, &OpenAvDecoder<kALawDecoding>, &OpenAvEncoder<kALawEncoding>,
     &AvEncoderPresent<kALawEncoding>},
    {kWaveFormatMuLaw, "CCITT u-Law", "ulaw", true, false,
     kCodecRates, {}, kMonoAndStereo, &EachRateAndChannels<MuLawOf>,
     &ReadLawRecord, &OpenAvDecoder<kMuLawDecoding>, &OpenAvEncoder<kMuLawEncoding>,
     &AvEncoderPresent<kMuLawEncoding>},
    {kWaveFormatGsm610, "GSM 6.10", "gsm610", true, false,
     kGsm610Rates, {}, kMono, &EachRateAndChannels<Gsm610Of>,
     &ReadGsm610Record, &OpenAvDecoder<kGsm610Decoding>, &OpenAvEncoder<kGsm610Encoding>,
     &AvEncoderPresent<kGsm610Encoding>},
    {kWaveFormatMpegLayer3, "MPEG Layer-3", "mp3", true, true,
     kMpegLayer3Rates, {}, kMonoAndStereo, &MpegLayer3Formats,
     &ReadMpegLayer3Record, &OpenAvDecoder<kMpegLayer3Decoding>, &LameEncodeStream::Open,
     nullptr},
    {kWaveFormatExtensible, "Extensible", nullptr, false, false,
     {}, {}, {}, nullptr,
     nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

std::span<const WaveCodec> WaveCodecs() { return kWaveCodecs; }

const WaveCodec* FindWaveCodec(std::uint16_t tag) {
    for (const WaveCodec& codec : kWaveCodecs)
        if (codec.tag == tag) return &codec;
    return nullptr;
}

std::vector<FormatChoice> WritableFormats(const WaveCodec& codec) {
    if (!codec.formats || (codec.encoderPresent && !codec.encoderPresent())) return {};
    return codec.formats(codec);
}

}  // namespace kestrov::acm
