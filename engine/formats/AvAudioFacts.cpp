// The FFmpeg side of the source coding inspection.
#include <algorithm>

#include "engine/formats/SourceCoding.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kestrov {

namespace {

// Starts from lossless and lets the listed lossy codings set the flag, so an id that is not listed
// comes out as kOtherLossless with lossy false. A further lossy codec must be added to the list to
// be told apart.
AudioCoding CodingOf(AVCodecID id, bool& lossy) {
    lossy = false;
    switch (id) {
    case AV_CODEC_ID_FLAC: return AudioCoding::kFlac;
    case AV_CODEC_ID_VORBIS: lossy = true; return AudioCoding::kVorbis;
    case AV_CODEC_ID_OPUS: lossy = true; return AudioCoding::kOpus;
    case AV_CODEC_ID_AAC: lossy = true; return AudioCoding::kAac;
    // Both versions share one value because either can be copied as WMA; WMA Pro and WMA Voice are
    // kept apart below as kOtherLossy.
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2: lossy = true; return AudioCoding::kWma;
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
    case AV_CODEC_ID_AAC_LATM:
    case AV_CODEC_ID_AC3:
    case AV_CODEC_ID_EAC3:
    case AV_CODEC_ID_DTS:
    case AV_CODEC_ID_WMAPRO:
    case AV_CODEC_ID_WMAVOICE:
    case AV_CODEC_ID_SPEEX:
    case AV_CODEC_ID_MUSEPACK7:
    case AV_CODEC_ID_MUSEPACK8:
    case AV_CODEC_ID_AMR_NB:
    case AV_CODEC_ID_AMR_WB:
    case AV_CODEC_ID_ATRAC3:
    case AV_CODEC_ID_ATRAC3P:
    case AV_CODEC_ID_COOK:
    case AV_CODEC_ID_GSM:
    case AV_CODEC_ID_GSM_MS:
    case AV_CODEC_ID_NELLYMOSER:
    case AV_CODEC_ID_QDM2:
    case AV_CODEC_ID_ADPCM_IMA_QT:
    case AV_CODEC_ID_ADPCM_IMA_WAV:
    case AV_CODEC_ID_ADPCM_MS:
    case AV_CODEC_ID_PCM_ALAW:
    case AV_CODEC_ID_PCM_MULAW: lossy = true; return AudioCoding::kOtherLossy;
    default: return AudioCoding::kOtherLossless;
    }
}

}  // namespace

bool ReadAvAudioFacts(const std::string& path, AvAudioFacts& facts) {
    facts = AvAudioFacts();
    AVFormatContext* format = nullptr;
    // A failed open frees the context itself, so there is nothing to close here; from the next
    // call on, every way out has to close it.
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return false;
    }
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++facts.audioStreams;
            // The first audio stream supplies the facts; later ones are only counted, which is
            // enough for the caller to refuse the file.
            if (!audio) audio = stream;
        } else if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            // Cover art appears as a video stream flagged as an attached picture. Counting it
            // would make a file with a cover look like one with a second stream, and it would no
            // longer be copied.
            ++facts.otherStreams;
        }
    }
    // A file without audio still returns true, with audioStreams at 0 and the coding unknown.
    if (audio) {
        facts.coding = CodingOf(audio->codecpar->codec_id, facts.lossy);
        facts.channels = audio->codecpar->ch_layout.nb_channels;
        // The stream's own rate where the container gives one (an MP4's, an
        // ASF's, a Vorbis header's nominal rate), else the file's average.
        facts.bitRate =
            audio->codecpar->bit_rate > 0 ? audio->codecpar->bit_rate : std::max<std::int64_t>(0, format->bit_rate);
    }
    avformat_close_input(&format);
    return true;
}

}  // namespace kestrov
