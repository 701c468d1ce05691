/*
 * Holds the constant table that ties each wave format tag to its names, its offered formats and
 * the functions that check, decode and encode it. Small templates and adapters bind the codec
 * settings at compile time, so that a row can hold plain function pointers. Fields a row leaves
 * out keep their null or false defaults, and readers of the table must take these as "not
 * available" or "no check needed". FindWaveCodec looks up a row by tag, and WritableFormats lists
 * a row's formats once its encoder check, if it has one, passes.
 */
#include "acm/WaveCodecs.h"

#include "acm/AvDecodeStream.h"
#include "acm/AvEncodeStream.h"
#include "acm/FormatCatalog.h"
#include "acm/LameEncodeStream.h"

namespace kestrov::acm {
namespace {

// The rates, widths and channel counts the catalogue offers.
constexpr std::uint32_t kPcmRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};
// Bits of a sample. With nine rates and two channel counts, these four widths make 72 combinations
// for the PCM row, so one more width adds 18.
constexpr std::uint16_t kPcmWidths[] = {8, 16, 24, 32};
// IEEE float is offered by kestrov-convert only, at the rates of studio work.
constexpr std::uint32_t kFloatRates[] = {44100, 48000, 96000};
constexpr std::uint16_t kFloatWidths[] = {32};
constexpr std::uint16_t kMonoAndStereo[] = {1, 2};
constexpr std::uint16_t kMono[] = {1};
// Shared by the IMA ADPCM, Microsoft ADPCM, A-Law and u-Law rows; a change here changes what all
// four offer.
constexpr std::uint32_t kCodecRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000};
constexpr std::uint32_t kGsm610Rates[] = {8000, 11025, 22050, 44100};
constexpr std::uint32_t kMpegLayer3Rates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};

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

// The settings are a template argument because the OpenDecoder pointer in a row has no parameter
// for them. Each instantiation is a function of its own, tied to one constant. A reference
// argument needs an object with static storage, which the constants above have.
template <const AvDecoding& D>
int OpenAvDecoder(const CodecFormat& codec, const WaveFormat* record, const PcmLayout& pcm,
                  std::unique_ptr<Stream>& stream) {
    return AvDecodeStream::Open(D, codec, record, pcm, stream);
}

// Binds the encoder settings in the same way. A row should name the same constant here and in
// AvEncoderPresent, or the check would answer for a different encoder than the one opened.
template <const AvEncoding& E>
int OpenAvEncoder(const CodecFormat& codec, const PcmLayout& pcm, std::unique_ptr<Stream>& stream) {
    return AvEncodeStream::Open(E, codec, pcm, stream);
}

template <const AvEncoding& E>
bool AvEncoderPresent() {
    // Looks the encoder up again on each call and keeps no result.
    return FindAvEncoder(E) != nullptr;
}

// Fixes the tag, so that what remains has the rate and channels signature that EachRateAndChannels
// is given for the other codecs.
FormatChoice ALawOf(std::uint32_t rate, std::uint16_t channels) {
    return LawChoice(kWaveFormatALaw, rate, channels);
}
FormatChoice MuLawOf(std::uint32_t rate, std::uint16_t channels) {
    return LawChoice(kWaveFormatMuLaw, rate, channels);
}
// The channel count is dropped because Gsm610Choice takes only a rate; the row using this lists
// mono alone.
FormatChoice Gsm610Of(std::uint32_t rate, std::uint16_t) {
    return Gsm610Choice(rate);
}

// kestrov-convert lists its names in this order, and the chooser its targets.
constexpr WaveCodec kWaveCodecs[] = {
    {.tag = kWaveFormatPcm,
     .name = "PCM",
     .commandName = "pcm",
     .chooserTarget = true,
     .rates = kPcmRates,
     .widths = kPcmWidths,
     .channels = kMonoAndStereo,
     .formats = &PcmFormats},
    {.tag = kWaveFormatIeeeFloat,
     .name = "IEEE Float",
     .commandName = "float",
     .rates = kFloatRates,
     .widths = kFloatWidths,
     .channels = kMonoAndStereo,
     .formats = &PcmFormats},
    {.tag = kWaveFormatImaAdpcm,
     .name = "IMA ADPCM",
     .commandName = "ima-adpcm",
     .chooserTarget = true,
     .rates = kCodecRates,
     .channels = kMonoAndStereo,
     .formats = &EachRateAndChannels<ImaAdpcmChoice>,
     .readRecord = &ReadImaAdpcmRecord,
     .openDecoder = &OpenAvDecoder<kImaAdpcmDecoding>,
     .openEncoder = &OpenAvEncoder<kImaAdpcmEncoding>,
     .encoderPresent = &AvEncoderPresent<kImaAdpcmEncoding>},
    {.tag = kWaveFormatMsAdpcm,
     .name = "Microsoft ADPCM",
     .commandName = "ms-adpcm",
     .chooserTarget = true,
     .rates = kCodecRates,
     .channels = kMonoAndStereo,
     .formats = &EachRateAndChannels<MsAdpcmChoice>,
     .readRecord = &ReadMsAdpcmRecord,
     .openDecoder = &OpenAvDecoder<kMsAdpcmDecoding>,
     .openEncoder = &OpenAvEncoder<kMsAdpcmEncoding>,
     .encoderPresent = &AvEncoderPresent<kMsAdpcmEncoding>},
    {.tag = kWaveFormatALaw,
     .name = "CCITT A-Law",
     .commandName = "alaw",
     .chooserTarget = true,
     .rates = kCodecRates,
     .channels = kMonoAndStereo,
     .formats = &EachRateAndChannels<ALawOf>,
     .readRecord = &ReadLawRecord,
     .openDecoder = &OpenAvDecoder<kALawDecoding>,
     .openEncoder = &OpenAvEncoder<kALawEncoding>,
     .encoderPresent = &AvEncoderPresent<kALawEncoding>},
    {.tag = kWaveFormatMuLaw,
     .name = "CCITT u-Law",
     .commandName = "ulaw",
     .chooserTarget = true,
     .rates = kCodecRates,
     .channels = kMonoAndStereo,
     .formats = &EachRateAndChannels<MuLawOf>,
     .readRecord = &ReadLawRecord,
     .openDecoder = &OpenAvDecoder<kMuLawDecoding>,
     .openEncoder = &OpenAvEncoder<kMuLawEncoding>,
     .encoderPresent = &AvEncoderPresent<kMuLawEncoding>},
    {.tag = kWaveFormatGsm610,
     .name = "GSM 6.10",
     .commandName = "gsm610",
     .chooserTarget = true,
     .rates = kGsm610Rates,
     .channels = kMono,
     .formats = &EachRateAndChannels<Gsm610Of>,
     .readRecord = &ReadGsm610Record,
     .openDecoder = &OpenAvDecoder<kGsm610Decoding>,
     .openEncoder = &OpenAvEncoder<kGsm610Encoding>,
     .encoderPresent = &AvEncoderPresent<kGsm610Encoding>},
    {.tag = kWaveFormatMpegLayer3,
     .name = "MPEG Layer-3",
     .commandName = "mp3",
     .chooserTarget = true,
     .bitrateInDescription = true,
     .rates = kMpegLayer3Rates,
     .channels = kMonoAndStereo,
     .formats = &MpegLayer3Formats,
     .readRecord = &ReadMpegLayer3Record,
     .openDecoder = &OpenAvDecoder<kMpegLayer3Decoding>,
     .openEncoder = &LameEncodeStream::Open},
    // Read only: its sub-format is PCM or float.
    {.tag = kWaveFormatExtensible, .name = "Extensible"},
};

}  // namespace

std::span<const WaveCodec> WaveCodecs() {
    // The span refers to a constant table that lives as long as the program, so callers may keep
    // it and pointers to its rows.
    return kWaveCodecs;
}

const WaveCodec* FindWaveCodec(std::uint16_t tag) {
    // Returns the first match, so a tag should appear in one row only; a second row with the same
    // tag would never be found here.
    for (const WaveCodec& codec : kWaveCodecs)
        if (codec.tag == tag) return &codec;
    return nullptr;
}

std::vector<FormatChoice> WritableFormats(const WaveCodec& codec) {
    // The order matters: a row without a format list, such as Extensible, gives an empty result
    // before any encoder is looked up. A null encoderPresent counts as present, which is how the
    // PCM, float and MPEG Layer-3 rows pass.
    if (!codec.formats || (codec.encoderPresent && !codec.encoderPresent())) return {};
    return codec.formats(codec);
}

}  // namespace kestrov::acm
