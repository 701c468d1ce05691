// The source coding inspection on crafted MP3 frame streams, and the rule
// that decides which sources a target copies.
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/SourceCoding.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Bit rates in kbit/s of MPEG-1 Layer III, in the order of the header's four-bit index. Index 0 is
// free format, where the header gives no rate.
constexpr int kMpeg1Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

// A rate missing from the table also gives 0, so a mistyped rate would build a free format header
// on a frame sized for the mistyped one.
int KbpsIndex(int kbps) {
    for (int i = 0; i < 15; ++i)
        if (kMpeg1Kbps[i] == kbps) return i;
    return 0;
}

// One MPEG-1 Layer III frame at 44100 Hz (48000 with rate48), its body zeros.
Bytes Frame(int kbps, bool mono = false, bool rate48 = false, std::uint8_t versionLayer = 0xFB) {
    const int rate = rate48 ? 48000 : 44100;
    // The division drops the fraction, which is the length of a frame whose padding bit is clear:
    // 128 kbit/s gives 417 bytes at 44100 Hz and 384 at 48000. A free format frame has no such
    // length, so it gets 400 bytes.
    Bytes frame(kbps == 0 ? 400 : static_cast<std::size_t>(144000 * kbps / rate), 0);
    frame[0] = 0xFF;
    // 0xFB ends the sync bits and says MPEG-1, Layer III, no checksum; 0xFD differs only in the
    // layer bits.
    frame[1] = versionLayer;
    // The rate index fills the upper four bits and the sample rate index bits 2 and 3: 128 kbit/s
    // gives 0x90, or 0x94 at 48000 Hz.
    frame[2] = static_cast<std::uint8_t>(KbpsIndex(kbps) << 4 | (rate48 ? 1 : 0) << 2);
    frame[3] = mono ? 0xC0 : 0x00;
    return frame;
}

// The appended bytes must not be the target vector itself, because growing it invalidates the
// iterators being read.
void Append(Bytes& to, const Bytes& what, int times = 1) {
    for (int i = 0; i < times; ++i) to.insert(to.end(), what.begin(), what.end());
}

// The average of frames of these bit rates at 44100 Hz, rounded as the inspection rounds it.
std::uint32_t AverageKbps(const std::vector<int>& kbps) {
    double bytes = 0;
    // Whole-number division, as in Frame, so the sum is of real frame lengths and not of nominal
    // rates.
    for (const int k : kbps) bytes += 144000 * k / 44100;
    // Bits over playing time, at 1152 samples a frame. Ten frames of 128 and ten of 192 make 10430
    // bytes, which is 159.7 and rounds to 160. The list must not be empty, or this divides by
    // zero.
    return static_cast<std::uint32_t>(
        std::lround(bytes * 8 * 44100 / (1152.0 * static_cast<double>(kbps.size())) / 1000));
}

struct Mp3Case {
    const char* name;
    Bytes file;
    AudioCoding coding;
    std::uint32_t kbps;  // checked for kMp3
    // Like the rate, compared only for kMp3; the zeros in the kUnknown cases are not checked.
    std::uint16_t channels;
};

std::vector<Mp3Case> Mp3Cases() {
    std::vector<Mp3Case> cases;
    {
        Bytes b;
        Append(b, Frame(128), 20);
        cases.push_back({"constant 128", b, AudioCoding::kMp3, 128, 2});
    }
    {
        Bytes b;
        Append(b, Frame(128), 10);
        Append(b, Frame(192), 10);
        std::vector<int> rates(10, 128);
        rates.insert(rates.end(), 10, 192);
        cases.push_back({"variable: the average", b, AudioCoding::kMp3, AverageKbps(rates), 2});
    }
    {
        Bytes b;
        Append(b, Frame(64, true), 12);
        cases.push_back({"mono", b, AudioCoding::kMp3, 64, 1});
    }
    {
        // An ID3v2 tag of 20 body bytes before, zeros of padding, an ID3v1 tag after.
        Bytes b = {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 20};
        // The tag's stated size covers neither its ten header bytes nor the 300 zeros, so the tag
        // ends at byte 30 but the first frame starts at byte 330.
        b.resize(b.size() + 20 + 300, 0);
        Append(b, Frame(160), 8);
        Bytes id3v1(128, ' ');
        std::memcpy(id3v1.data(), "TAG", 3);
        Append(b, id3v1);
        cases.push_back({"tags before and after", b, AudioCoding::kMp3, 160, 2});
    }
    {
        Bytes b;
        Append(b, Frame(128), 8);
        Bytes last = Frame(128);
        // The header survives but only 100 of 417 bytes remain. Counted as a full ninth frame,
        // they would pull the average down to 117.
        last.resize(100);
        Append(b, last);
        cases.push_back({"last frame cut short", b, AudioCoding::kMp3, 128, 2});
    }
    {
        Bytes b;
        Append(b, Frame(128), 8);
        // 0x55 is neither a frame sync nor a tag, so eight good frames before it are not enough
        // for kMp3.
        b.resize(b.size() + 5000, 0x55);
        cases.push_back({"junk after the frames", b, AudioCoding::kUnknown, 0, 0});
    }
    {
        Bytes b;
        Append(b, Frame(128), 4);
        Append(b, Frame(128, false, true), 4);
        cases.push_back({"the sample rate changes", b, AudioCoding::kUnknown, 0, 0});
    }
    {
        Bytes b;
        Append(b, Frame(128, false, false, 0xFD), 8);  // Layer II
        cases.push_back({"Layer II", b, AudioCoding::kUnknown, 0, 0});
    }
    {
        Bytes b;
        Append(b, Frame(128), 3);
        Append(b, Frame(0), 3);  // free format: no length to step by
        cases.push_back({"free format", b, AudioCoding::kUnknown, 0, 0});
    }
    return cases;
}

TEST(SourceCoding, Mp3FrameStreams) {
    test::TestFolder folder;
    for (const Mp3Case& c : Mp3Cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "source.mp3";
        // The stream is a temporary, closed at the end of this statement, so the bytes are on file
        // before the inspection opens it. Truncating matters because all cases share one path.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.file.data()), static_cast<std::streamsize>(c.file.size()));
        const SourceCoding coding = InspectSourceCoding(path);
        EXPECT_EQ(coding.coding, c.coding);
        EXPECT_TRUE(coding.lossy);  // MPEG audio, whole or not
        if (c.coding != AudioCoding::kMp3) continue;
        EXPECT_EQ(coding.kbps, c.kbps);
        EXPECT_EQ(coding.channels, c.channels);
    }
}

// Describes a source without any file. The lossy flag follows from the coding; passing false for
// the container stands for audio held in another one, such as FLAC in Ogg.
SourceCoding Coded(AudioCoding coding, std::uint32_t kbps, bool container = true, std::uint16_t channels = 2) {
    SourceCoding source;
    source.coding = coding;
    source.kbps = kbps;
    source.container = container;
    source.channels = channels;
    source.lossy = coding != AudioCoding::kFlac && coding != AudioCoding::kWave;
    return source;
}

TEST(SourceCoding, WhichSourcesATargetCopies) {
    ConversionSettings mp3;
    mp3.outputFormat = kOutputMp3;
    mp3.mp3Bitrate = 128;
    ConversionSettings mono = mp3;
    mono.mp3Stereo = 0;
    ConversionSettings normalising = mp3;
    normalising.loudness.mode = LoudnessMode::kNormalise;
    // A VBR target's bitrate is its quality's typical mean (V2: 190); ABR's its mean.
    ConversionSettings v2 = mp3;
    v2.mp3Mode = kMp3Variable;
    v2.mp3VbrQuality = 2;
    ConversionSettings abr = mp3;
    abr.mp3Mode = kMp3Average;
    abr.mp3AbrBitrate = 160;
    ConversionSettings opus;
    opus.outputFormat = kOutputOpus;
    opus.opusBitrate = 96;
    ConversionSettings vorbis;
    vorbis.outputFormat = kOutputVorbis;
    vorbis.vorbisQuality = 0;
    ConversionSettings flac;
    flac.outputFormat = kOutputFlac;
    ConversionSettings wav;
    wav.outputFormat = kOutputWav;

    SourceCoding standardWave = Coded(AudioCoding::kWave, 1411);
    // Taken from the target's own default format, so the two match whatever that default is.
    standardWave.waveFormat.assign(wav.waveFormat.begin(), wav.waveFormat.begin() + sizeof(WaveFormat));
    SourceCoding otherWave = standardWave;
    // Byte 14 follows the tag, channels, sample rate, byte rate and block alignment (2+2+4+4+2
    // bytes).
    otherWave.waveFormat[14] = 24;  // bits per sample

    // Rows sit on both sides of each limit: 128 copies and 129 does not. A rate of 0 means unknown
    // and must not pass as being below the limit.
    const struct {
        const char* name;
        SourceCoding source;
        const ConversionSettings& settings;
        bool copies;
    } cases[] = {
        {"MP3 at the asked rate", Coded(AudioCoding::kMp3, 128), mp3, true},
        {"MP3 below it", Coded(AudioCoding::kMp3, 96), mp3, true},
        {"MP3 above it", Coded(AudioCoding::kMp3, 129), mp3, false},
        {"MP3 of unknown rate", Coded(AudioCoding::kMp3, 0), mp3, false},
        {"stereo MP3 for --mono", Coded(AudioCoding::kMp3, 96), mono, false},
        {"mono MP3 for --mono", Coded(AudioCoding::kMp3, 96, true, 1), mono, true},
        {"MP3 while normalising", Coded(AudioCoding::kMp3, 96), normalising, false},
        {"MP3 within V2's mean", Coded(AudioCoding::kMp3, 190), v2, true},
        {"MP3 above V2's mean", Coded(AudioCoding::kMp3, 192), v2, false},
        {"MP3 within an average", Coded(AudioCoding::kMp3, 160), abr, true},
        {"MP3 above an average", Coded(AudioCoding::kMp3, 161), abr, false},
        {"Opus within its rate", Coded(AudioCoding::kOpus, 96), opus, true},
        {"Opus above it", Coded(AudioCoding::kOpus, 97), opus, false},
        {"Opus outside Ogg", Coded(AudioCoding::kOpus, 64, false), opus, false},
        {"Vorbis at any rate", Coded(AudioCoding::kVorbis, 500), vorbis, true},
        {"Vorbis for Opus", Coded(AudioCoding::kVorbis, 64), opus, false},
        {"FLAC", Coded(AudioCoding::kFlac, 900), flac, true},
        {"FLAC in Ogg", Coded(AudioCoding::kFlac, 900, false), flac, false},
        {"WAV in the asked format", standardWave, wav, true},
        {"WAV in another", otherWave, wav, false},
        {"MP3 for WAV", Coded(AudioCoding::kMp3, 128), wav, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CopiesAsTarget(c.source, c.settings), c.copies) << c.name;
}

TEST(SourceCoding, LossyTargets) {
    ConversionSettings settings;
    settings.outputFormat = kOutputWav;
    EXPECT_FALSE(TargetIsLossy(settings));
    const WaveFormat adpcm = MakePcmFormat(44100, 2, 16);
    std::memcpy(settings.waveFormat.data(), &adpcm, sizeof adpcm);
    // Only the tag changes; the other fields stay those of 16-bit PCM, so the tag alone has to
    // make the target lossy.
    reinterpret_cast<WaveFormat*>(settings.waveFormat.data())->formatTag = kWaveFormatImaAdpcm;
    EXPECT_TRUE(TargetIsLossy(settings));
    // The ADPCM format is still in the settings here, so this also checks that it counts for WAV
    // output only.
    settings.outputFormat = kOutputFlac;
    EXPECT_FALSE(TargetIsLossy(settings));
    settings.outputFormat = kOutputOpus;
    EXPECT_TRUE(TargetIsLossy(settings));
}

}  // namespace
}  // namespace kestrov
