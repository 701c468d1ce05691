// The encoder library over LAME. Each stream is one LAME context; the only
// process-wide state is the table that maps handles to streams, and a lock
// around LAME's set-up, whose first call fills shared tables.
#include "bladeenc.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr std::uint8_t kLibraryMajor = 1;
constexpr std::uint8_t kLibraryMinor = 1;  // 1: variable bitrate

constexpr std::array<std::uint32_t, 3> kSampleRates{48000, 44100, 32000};
constexpr std::array<std::uint16_t, 14> kBitrates{32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::uint8_t kWorstVbrQuality = 9;
constexpr std::uint16_t kLeastMeanBitrate = 32;
constexpr std::uint16_t kMostMeanBitrate = 320;

template <typename T, std::size_t N>
bool OneOf(const std::array<T, N>& values, T value) {
    for (T v : values)
        if (v == value) return true;
    return false;
}

bool IsFlag(BE_BOOL value) {
    return value == 0 || value == 1;
}

// CRC-16 (polynomial 0x8005, bits taken low first), as the Info tag uses it.
std::uint16_t Crc16(std::uint16_t crc, const std::uint8_t* data, std::size_t length) {
    // 0xA001 is 0x8005 with its bits reversed, to match the low-first order. Starting from 0, the
    // single byte 0x01 gives 0xC0C1. Passing a result back in as crc continues the sum, which
    // CountMusic relies on to cover a stream piece by piece.
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// The tag's numbers are stored high byte first, whatever the machine's own order: 0x0F becomes 00
// 00 00 0F.
void PutBe32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The Info tag frame for streams whose frames are too small to carry the
// encoder's own tag (low bitrates): a frame at the smallest bitrate that
// holds it, which decoders take as the tag and do not play.
class OwnInfoTag {
public:
    // Bytes after the side information: the Info block (120) and the encoder block (36).
    static constexpr std::uint32_t kTagBytes = 156;

    // Whether a stream of this configuration needs one.
    static bool Needed(const BE_CONFIG& c, std::uint32_t channels) {
        // A stereo tag needs 4 + 32 + 156 = 192 bytes, a mono one 177. At 44100 Hz and 56 kbit/s a
        // frame has 144000 * 56 / 44100 = 182 bytes, so stereo needs its own tag and mono does
        // not.
        return FrameBytes(c.bitrate, c.sampleRate) < 4 + SideInfoBytes(channels) + kTagBytes;
    }

    // Expects a configuration that CheckConfig has passed: the sample rate is a divisor here, and
    // any rate other than 44100 or 48000 is coded as 32000.
    OwnInfoTag(const BE_CONFIG& c, std::uint32_t channels) : channels_(channels) {
        std::uint16_t kbps = 0;
        // The loop ends once kbps is set. For 44100 Hz stereo, 56 kbit/s gives 182 bytes and is
        // passed over, and 64 gives 208, which holds the 192 needed.
        for (std::size_t i = 0; i < kBitrates.size() && kbps == 0; ++i)
            if (FrameBytes(kBitrates[i], c.sampleRate) >= 4 + SideInfoBytes(channels) + kTagBytes) {
                kbps = kBitrates[i];
                bitrateIndex_ = static_cast<std::uint8_t>(i + 1);
            }
        frameBytes_ = FrameBytes(kbps, c.sampleRate);
        rateIndex_ = static_cast<std::uint8_t>(c.sampleRate == 44100 ? 0 : c.sampleRate == 48000 ? 1 : 2);
        // The stream's own rate is kept apart from the tag frame's larger one, because the encoder
        // block reports the rate of the audio.
        streamKbps_ = c.bitrate;
        privateBit_ = static_cast<std::uint8_t>(c.privateBit);
        copyright_ = static_cast<std::uint8_t>(c.copyright);
        original_ = static_cast<std::uint8_t>(c.original);
    }

    std::uint32_t FrameBytes() const { return frameBytes_; }

    // The frame: with frames = 0 the placeholder the stream begins with.
    void Build(std::uint8_t* out, std::uint32_t frames, std::uint32_t musicBytes, std::uint16_t musicCrc,
               std::uint32_t delay, std::uint32_t padding, std::uint32_t lowpass) const {
        std::memset(out, 0, frameBytes_);
        out[0] = 0xFF;
        out[1] = 0xFB;  // MPEG-1 Layer III, no CRC
        out[2] = static_cast<std::uint8_t>(bitrateIndex_ << 4 | rateIndex_ << 2 | privateBit_);
        out[3] = static_cast<std::uint8_t>((channels_ == 1 ? 3 : 1) << 6 | copyright_ << 3 | original_ << 2);
        std::uint8_t* tag = out + 4 + SideInfoBytes(channels_);
        std::memcpy(tag, "Info", 4);
        PutBe32(tag + 4, 0x0F);  // frames, bytes, seek table, quality
        PutBe32(tag + 8, frames);
        PutBe32(tag + 12, musicBytes);
        for (int i = 0; i < 100; ++i) tag[16 + i] = static_cast<std::uint8_t>(i * 256 / 100);
        PutBe32(tag + 116, 0);
        std::uint8_t* lame = tag + 120;
        const char* version = get_lame_very_short_version();
        std::memcpy(lame, version, std::min<std::size_t>(9, std::strlen(version)));
        lame[9] = 1;  // revision 0, constant bitrate
        lame[10] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (lowpass + 50) / 100));
        lame[20] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, streamKbps_));
        lame[21] = static_cast<std::uint8_t>(delay >> 4);
        lame[22] = static_cast<std::uint8_t>((delay & 0xF) << 4 | (padding >> 8 & 0xF));
        lame[23] = static_cast<std::uint8_t>(padding);
        PutBe32(lame + 28, musicBytes);
        lame[32] = static_cast<std::uint8_t>(musicCrc >> 8);
        lame[33] = static_cast<std::uint8_t>(musicCrc);
        const auto covered = static_cast<std::size_t>(lame + 34 - out);
        const std::uint16_t crc = Crc16(0, out, covered);
        lame[34] = static_cast<std::uint8_t>(crc >> 8);
        lame[35] = static_cast<std::uint8_t>(crc);
    }

private:
    static std::uint32_t SideInfoBytes(std::uint32_t channels) { return channels == 1 ? 17 : 32; }
    static std::uint32_t FrameBytes(std::uint32_t kbps, std::uint32_t rate) { return 144000 * kbps / rate; }

    std::uint32_t channels_;
    // The size of both the placeholder and the final tag. They must match, because the caller
    // overwrites one with the other in place.
    std::uint32_t frameBytes_ = 0;
    std::uint8_t bitrateIndex_ = 0;
    std::uint8_t rateIndex_ = 0;
    std::uint32_t streamKbps_ = 0;
    std::uint8_t privateBit_ = 0, copyright_ = 0, original_ = 0;
};

struct Stream {
    explicit Stream(lame_t l, std::uint32_t c) : lame(l), channels(c) {}
    // The stream owns its LAME context from construction on. Copying is disabled because two
    // copies would close the same context twice.
    ~Stream() { lame_close(lame); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    lame_t lame;
    std::uint32_t channels;
    bool flushed = false;
    // Set when the encoder cannot carry its own tag; then this library writes it.
    std::unique_ptr<OwnInfoTag> ownTag;
    // Keeps the placeholder to a single appearance, whether beEncodeChunk or beDeinitStream is the
    // first to give out bytes.
    bool placeholderSent = false;
    std::uint32_t musicBytes = 0;  // the audio after the placeholder
    std::uint16_t musicCrc = 0;
    // Chunks that arrive at an odd address are copied here first.
    std::array<short, BE_FRAMES_PER_CHUNK * 2> aligned{};
};

class StreamTable {
public:
    // 0 when no handle is free.
    HBE_STREAM Add(std::unique_ptr<Stream> stream) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Handles count upward and skip 0 on wrapping round. After a wrap, a number may still
        // belong to an open stream, so each candidate is looked up before use.
        for (std::uint32_t tries = 0; tries < 0xFFFFFFFFu; ++tries) {
            const HBE_STREAM handle = next_++;
            if (next_ == 0) next_ = 1;
            if (handle != 0 && streams_.find(handle) == streams_.end()) {
                streams_.emplace(handle, std::move(stream));
                return handle;
            }
        }
        return 0;
    }
    // The caller keeps to one thread per stream, so the stream stays while it is used.
    Stream* Find(HBE_STREAM handle) {
        // The lock covers only the lookup. The pointer outlives it because the map holds each
        // stream through a unique_ptr, so adding or removing other streams does not move this one.
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto at = streams_.find(handle);
        return at == streams_.end() ? nullptr : at->second.get();
    }
    bool Remove(HBE_STREAM handle) {
        // Declared ahead of the inner block so that it is destroyed after the lock is released;
        // other streams' lookups then do not wait for lame_close.
        std::unique_ptr<Stream> gone;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            const auto at = streams_.find(handle);
            if (at == streams_.end()) return false;
            gone = std::move(at->second);
            streams_.erase(at);
        }
        return true;  // the encoder is closed outside the lock
    }

private:
    std::mutex mutex_;
    std::map<HBE_STREAM, std::unique_ptr<Stream>> streams_;
    HBE_STREAM next_ = 1;
};

// Puts the tag's placeholder ahead of the stream's first bytes; answers the
// room left in output for the encoder.
std::uint32_t LeadWithPlaceholder(Stream& s, std::uint8_t* output) {
    // The result is the number of bytes the placeholder took, or 0 when none was written. Callers
    // let the encoder write from output + lead and reduce its room by the same amount.
    if (!s.ownTag || s.placeholderSent) return 0;
    s.placeholderSent = true;
    s.ownTag->Build(output, 0, 0, 0, 0, 0, 0);
    return s.ownTag->FrameBytes();
}

// Counts the encoder's bytes for the own tag.
void CountMusic(Stream& s, const std::uint8_t* bytes, int count) {
    // Without an own tag LAME keeps these totals itself. A count of 0 is normal while the encoder
    // holds frames back.
    if (!s.ownTag || count <= 0) return;
    s.musicBytes += static_cast<std::uint32_t>(count);
    s.musicCrc = Crc16(s.musicCrc, bytes, static_cast<std::size_t>(count));
}

// Destroyed when the library is unloaded: streams still open then are freed.
StreamTable& Streams() {
    static StreamTable table;
    return table;
}

std::mutex& SetUpMutex() {
    static std::mutex mutex;
    return mutex;
}

// The fields both records share.
BE_ERR CheckConfig(const BE_CONFIG& c) {
    if (!OneOf(kSampleRates, c.sampleRate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.mode != BE_MP3_MODE_STEREO && c.mode != BE_MP3_MODE_MONO) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (c.configKind == BE_CONFIG_MP3 ? !OneOf(kBitrates, c.bitrate) : c.bitrate != 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (!IsFlag(c.privateBit) || !IsFlag(c.crc) || !IsFlag(c.copyright) || !IsFlag(c.original))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return BE_ERR_SUCCESSFUL;
}

BE_ERR CheckVbrConfig(const BE_CONFIG_VBR& v) {
    if (const BE_ERR refused = CheckConfig(v.mp3)) return refused;
    if (v.vbrMode == BE_MP3_VBR_QUALITY) {
        if (v.vbrQuality > kWorstVbrQuality || v.meanBitrate != 0) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    } else if (v.vbrMode == BE_MP3_VBR_AVERAGE) {
        if (v.vbrQuality != 0 || v.meanBitrate < kLeastMeanBitrate || v.meanBitrate > kMostMeanBitrate)
            return BE_ERR_INVALID_FORMAT_PARAMETERS;
    } else {
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    const auto limit = [](std::uint16_t kbps) { return kbps == 0 || OneOf(kBitrates, kbps); };
    if (!limit(v.minBitrate) || !limit(v.maxBitrate)) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (v.minBitrate != 0 && v.maxBitrate != 0 && v.minBitrate > v.maxBitrate) return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return BE_ERR_SUCCESSFUL;
}

// The record beInitStream was given, whichever kind it is; the VBR fields are
// zero for a constant-bitrate one.
BE_ERR ReadConfig(const BE_CONFIG* config, BE_CONFIG_VBR& v) {
    v = BE_CONFIG_VBR{};
    std::memcpy(&v.mp3, config, sizeof v.mp3);
    if (v.mp3.configKind == BE_CONFIG_MP3) return CheckConfig(v.mp3);
    if (v.mp3.configKind != BE_CONFIG_MP3_VBR) return BE_ERR_INVALID_FORMAT;
    std::memcpy(&v, config, sizeof v);
    return CheckVbrConfig(v);
}

// The bitrate settings as the encoder's command line makes them: -b N, -V N
// or --abr N, with -b/-B/-F for the limits.
bool SetBitrate(lame_t lame, const BE_CONFIG_VBR& v) {
    if (v.mp3.configKind == BE_CONFIG_MP3)
        return lame_set_VBR(lame, vbr_off) == 0 && lame_set_brate(lame, v.mp3.bitrate) == 0;
    bool ok = v.vbrMode == BE_MP3_VBR_QUALITY
        ? lame_set_VBR(lame, vbr_default) == 0 && lame_set_VBR_quality(lame, static_cast<float>(v.vbrQuality)) == 0
        : lame_set_VBR(lame, vbr_abr) == 0 && lame_set_VBR_mean_bitrate_kbps(lame, v.meanBitrate) == 0;
    if (v.minBitrate != 0)
        ok = ok && lame_set_VBR_min_bitrate_kbps(lame, v.minBitrate) == 0 && lame_set_VBR_hard_min(lame, 1) == 0;
    if (v.maxBitrate != 0) ok = ok && lame_set_VBR_max_bitrate_kbps(lame, v.maxBitrate) == 0;
    return ok;
}

// A configured LAME context, or null.
lame_t StartEncoder(const BE_CONFIG_VBR& v, int channels, bool encoderTag) {
    const BE_CONFIG& c = v.mp3;
    const std::lock_guard<std::mutex> lock(SetUpMutex());
    lame_t lame = lame_init();
    if (lame == nullptr) return nullptr;
    const int rate = static_cast<int>(c.sampleRate);
    bool ok = lame_set_num_channels(lame, channels) == 0 && lame_set_in_samplerate(lame, rate) == 0 &&
        lame_set_out_samplerate(lame, rate) == 0 && SetBitrate(lame, v) &&
        lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO) == 0 &&
        lame_set_extension(lame, static_cast<int>(c.privateBit)) == 0 &&
        lame_set_error_protection(lame, static_cast<int>(c.crc)) == 0 &&
        lame_set_copyright(lame, static_cast<int>(c.copyright)) == 0 &&
        lame_set_original(lame, static_cast<int>(c.original)) == 0 &&
        lame_set_bWriteVbrTag(lame, encoderTag ? 1 : 0) == 0;
    // The tag's ReplayGain fields are filled as the command line fills them.
    ok = ok && lame_set_findReplayGain(lame, 1) == 0;
    if (ok) {
        lame_set_write_id3tag_automatic(lame, 0);
        ok = lame_init_params(lame) >= 0;
    }
    if (!ok) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

}  // namespace

extern "C" {

BE_EXPORT BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream) {
    if (config == nullptr || samples == nullptr || bufferSize == nullptr || stream == nullptr)
        return BE_ERR_INVALID_ARGUMENT;
    BE_CONFIG_VBR v;
    if (const BE_ERR refused = ReadConfig(config, v)) return refused;
    const BE_CONFIG& c = v.mp3;

    const std::uint32_t channels = c.mode == BE_MP3_MODE_MONO ? 1 : 2;
    // A variable-bitrate stream's tag frame is of the encoder's own choosing, large enough.
    const bool ownTag = c.configKind == BE_CONFIG_MP3 && OwnInfoTag::Needed(c, channels);
    lame_t lame = StartEncoder(v, static_cast<int>(channels), !ownTag);
    if (lame == nullptr) return BE_ERR_NO_MORE_HANDLES;
    try {
        auto s = std::make_unique<Stream>(lame, channels);
        if (ownTag) s->ownTag = std::make_unique<OwnInfoTag>(c, channels);
        const HBE_STREAM handle = Streams().Add(std::move(s));
        if (handle == 0) return BE_ERR_NO_MORE_HANDLES;
        *samples = BE_FRAMES_PER_CHUNK * channels;
        *bufferSize = BE_MAX_OUTPUT_BYTES;
        *stream = handle;
        return BE_ERR_SUCCESSFUL;
    } catch (const std::bad_alloc&) {
        return BE_ERR_NO_MORE_HANDLES;  // the stream, if made, closed its encoder
    }
}

BE_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const void* pcm, uint8_t* output,
                               uint32_t* outputBytes) {
    if (outputBytes != nullptr) *outputBytes = 0;
    Stream* s = Streams().Find(stream);
    if (s == nullptr) return BE_ERR_INVALID_HANDLE;
    if (output == nullptr || outputBytes == nullptr || (pcm == nullptr && samples != 0)) return BE_ERR_INVALID_ARGUMENT;
    if (samples > BE_FRAMES_PER_CHUNK * s->channels || samples % s->channels != 0) return BE_ERR_INVALID_ARGUMENT;
    if (s->flushed) return BE_ERR_SEQUENCE;
    if (samples == 0) return BE_ERR_SUCCESSFUL;

    short* values = s->aligned.data();
    std::memcpy(values, pcm, samples * sizeof(short));
    const int frames = static_cast<int>(samples / s->channels);
    const std::uint32_t lead = LeadWithPlaceholder(*s, output);
    std::uint8_t* out = output + lead;
    const int room = static_cast<int>(BE_MAX_OUTPUT_BYTES - lead);
    const int got = s->channels == 2 ? lame_encode_buffer_interleaved(s->lame, values, frames, out, room)
                                     : lame_encode_buffer(s->lame, values, values, frames, out, room);
    if (got < 0) return BE_ERR_ENCODING;
    CountMusic(*s, out, got);
    *outputBytes = lead + static_cast<uint32_t>(got);
    return BE_ERR_SUCCESSFUL;
}

BE_EXPORT BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes) {
    if (outputBytes != nullptr) *outputBytes = 0;
    Stream* s = Streams().Find(stream);
    if (s == nullptr) return BE_ERR_INVALID_HANDLE;
    if (output == nullptr || outputBytes == nullptr) return BE_ERR_INVALID_ARGUMENT;
    if (s->flushed) return BE_ERR_SEQUENCE;
    // Set before the flush runs, so a second call gets BE_ERR_SEQUENCE even if this one fails.
    s->flushed = true;
    // A stream that was flushed without any samples still has to begin with its placeholder.
    const std::uint32_t lead = LeadWithPlaceholder(*s, output);
    std::uint8_t* out = output + lead;
    const int got = lame_encode_flush(s->lame, out, static_cast<int>(BE_MAX_OUTPUT_BYTES - lead));
    if (got < 0) return BE_ERR_ENCODING;
    CountMusic(*s, out, got);
    *outputBytes = lead + static_cast<uint32_t>(got);
    return BE_ERR_SUCCESSFUL;
}

BE_EXPORT BE_ERR beCloseStream(HBE_STREAM stream) {
    return Streams().Remove(stream) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
}

BE_EXPORT void beVersion(BE_VERSION* version) {
    if (version == nullptr) return;
    lame_version_t lame{};
    get_lame_version_numerical(&lame);
    version->libraryMajor = kLibraryMajor;
    version->libraryMinor = kLibraryMinor;
    version->encoderMajor = static_cast<uint8_t>(lame.major);
    version->encoderMinor = static_cast<uint8_t>(lame.minor);
}

BE_EXPORT BE_ERR beGetInfoTag(HBE_STREAM stream, uint8_t* output, uint32_t size, uint32_t* tagBytes) {
    Stream* s = Streams().Find(stream);
    if (s == nullptr) return BE_ERR_INVALID_HANDLE;
    // A null output with size 0 is allowed, which lets a caller ask for the size first: when there
    // is a tag, the answer is BE_ERR_BUFFER_TOO_SMALL with tagBytes set.
    if (tagBytes == nullptr || (output == nullptr && size != 0)) return BE_ERR_INVALID_ARGUMENT;
    *tagBytes = 0;
    // The padding, the byte count and the checksum are final only after the flush.
    if (!s->flushed) return BE_ERR_SEQUENCE;
    if (s->ownTag) {
        const std::uint32_t needed = s->ownTag->FrameBytes();
        *tagBytes = needed;
        if (needed > size) return BE_ERR_BUFFER_TOO_SMALL;
        // musicBytes leaves out the placeholder, so the tag frame's own size is added to give the
        // whole stream's length. A negative lowpass is raised to 0, as the unsigned cast would
        // otherwise turn it into a huge frequency.
        s->ownTag->Build(output, static_cast<std::uint32_t>(lame_get_frameNum(s->lame)), needed + s->musicBytes,
                         s->musicCrc, static_cast<std::uint32_t>(lame_get_encoder_delay(s->lame)),
                         static_cast<std::uint32_t>(lame_get_encoder_padding(s->lame)),
                         static_cast<std::uint32_t>(std::max(0, lame_get_lowpassfreq(s->lame))));
        return BE_ERR_SUCCESSFUL;
    }
    // LAME answers the size it needs and writes nothing when the buffer is too small, so one call
    // serves both results.
    const std::size_t needed = lame_get_lametag_frame(s->lame, output, size);
    *tagBytes = static_cast<uint32_t>(needed);
    return needed > size ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_SUCCESSFUL;
}

}  // extern "C"
