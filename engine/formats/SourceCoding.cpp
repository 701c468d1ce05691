/*
 * Finds out how a source is coded and decides whether its bytes can stand as the output.
 * InspectSourceCoding asks for the file's family first, then takes one of three ways: the format
 * record for WAV, a walk over the frame headers for MP3, and FFmpeg's facts for the rest. It fills
 * in a SourceCoding step by step, so an early return leaves the coding unknown while facts found
 * before it, such as lossy, stay. CopiesAsTarget then compares that result with the settings, and
 * an unknown coding matches no target.
 */
#include "engine/formats/SourceCoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "acm/PcmFormat.h"
#include "engine/readers/SourceProbe.h"
#include "engine/readers/WavReader.h"
#include "support/ByteCursor.h"

namespace kestrov {

namespace {

// Reads a regular file in windows, each looked at through a cursor.
class FileWindows {
public:
    explicit FileWindows(const std::string& path) {
        // O_NONBLOCK keeps the open from waiting on a named pipe that has no writer; the fstat
        // check then turns away whatever is not a regular file.
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat info {};
        if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ >= 0) size_ = static_cast<std::uint64_t>(info.st_size);
    }
    ~FileWindows() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileWindows(const FileWindows&) = delete;
    FileWindows& operator=(const FileWindows&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    bool ReadFailed() const { return readFailed_; }
    std::uint64_t Size() const { return size_; }

    // The bytes at offset, up to count of them (fewer at the end of the file).
    ByteCursor At(std::uint64_t offset, std::size_t count) {
        // Refills only when the request is not wholly inside the window, and then reads at least
        // 64 KiB. After a fill at 0, four bytes at 65532 come from memory, while four at 65533
        // would end at 65537 and start a new window there.
        if (offset < start_ || offset + count > start_ + filled_) Fill(offset, std::max(count, kWindowBytes));
        if (offset < start_ || offset > start_ + filled_) return {};
        const std::size_t from = static_cast<std::size_t>(offset - start_);
        return ByteCursor(buffer_.data() + from, std::min(count, filled_ - from));
    }

private:
    static constexpr std::size_t kWindowBytes = 64 * 1024;

    void Fill(std::uint64_t offset, std::size_t count) {
        buffer_.resize(count);
        start_ = offset;
        filled_ = 0;
        while (filled_ < count) {
            const ssize_t got =
                ::pread(fd_, buffer_.data() + filled_, count - filled_, static_cast<off_t>(offset + filled_));
            // An interrupted read is tried again. End of file and an error both end the loop with
            // what has arrived, but only the error is recorded.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) readFailed_ = true;
            if (got <= 0) break;
            filled_ += static_cast<std::size_t>(got);
        }
    }

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
    // Stays set once a read has failed, so a walk can check it once at its end instead of after
    // each window.
    bool readFailed_ = false;
};

// Layer III bit rates (kbit/s) by index: MPEG-1, then MPEG-2 and 2.5.
constexpr std::uint32_t kMpeg1Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr std::uint32_t kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
// Rates by index for MPEG-1; WalkMp3 halves them for MPEG-2 and quarters them for MPEG-2.5, so
// 44100 becomes 22050 or 11025.
constexpr std::uint32_t kMpeg1Rates[3] = {44100, 48000, 32000};
// Before the first frame: zeros that pad a tag, no more than this.
constexpr std::uint64_t kMostLeadingZeros = 64 * 1024;
// Bounds the loop over tags that stand one behind another at the start of a file.
constexpr int kMostId3v2Tags = 16;

// What may follow the last frame of an MP3 file.
bool IsTrailingTag(const ByteCursor& at) {
    return at.NextIs("TAG") || at.NextIs("APETAGEX") || at.NextIs("LYRICSBEGIN");
}

// Steps from header to header by computed frame lengths without decoding anything, adding up
// frames and bytes. The sums go into the stream as passed, so it must come in fresh. Anything
// between frames that is not a frame header makes the walk fail, unless it is a known trailing tag
// after at least one frame.
bool WalkMp3(FileWindows& file, Mp3Stream& stream) {
    std::uint64_t at = 0;
    for (int tags = 0; tags < kMostId3v2Tags; ++tags) {
        const std::uint64_t length = Id3v2TagLength(file.At(at, 10).Rest());
        if (length == 0) break;
        at += length;
    }
    // Counted from the end of the tags. If more zeros follow than allowed, the walk starts on a
    // zero byte and fails the sync test.
    const std::uint64_t firstAllowed = at + kMostLeadingZeros;
    while (at < file.Size() && at < firstAllowed && file.At(at, 1).PeekU8() == 0) ++at;
    int version = -1;
    while (at < file.Size()) {
        ByteCursor header = file.At(at, 4);
        if (!header.Has(4)) break;  // a few stray bytes at the end
        const std::uint8_t b0 = header.U8();
        const std::uint8_t b1 = header.U8();
        const std::uint8_t b2 = header.U8();
        const std::uint8_t b3 = header.U8();
        // The sync mark is eleven set bits: all of the first byte and the top three of the second.
        if (b0 != 0xFF || (b1 & 0xE0) != 0xE0) {
            // Eleven bytes are enough for the longest marker, LYRICSBEGIN.
            if (stream.frames > 0 && IsTrailingTag(file.At(at, 11))) break;
            return false;
        }
        const int frameVersion = (b1 >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (b1 >> 1) & 3;         // 1: Layer III
        const int bitrateIndex = b2 >> 4;
        const int rateIndex = (b2 >> 2) & 3;
        // Version 1 and rate index 3 are reserved values; index 3 would also read past the end of
        // kMpeg1Rates.
        if (frameVersion == 1 || layer != 1 || rateIndex == 3) return false;
        if (version >= 0 && frameVersion != version) return false;
        version = frameVersion;
        const bool mpeg1 = frameVersion == 3;
        const std::uint32_t kbps = (mpeg1 ? kMpeg1Kbps : kMpeg2Kbps)[bitrateIndex];
        if (kbps == 0) return false;  // free format or a bad index: no length to step by
        const std::uint32_t rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : frameVersion == 2 ? 1 : 2);
        if (stream.sampleRate != 0 && rate != stream.sampleRate) return false;
        stream.sampleRate = rate;
        stream.samplesPerFrame = mpeg1 ? 1152 : 576;
        // A frame of 1152 samples takes 144 bytes for each bit per sample, and the factor 1000
        // turns kbit/s into bit/s. At 128 kbit/s and 44100 Hz, 18432000 / 44100 is cut to 417, and
        // the padding bit makes it 418. The largest product, 144000 * 320, fits in 32 bits.
        const std::uint32_t length = (mpeg1 ? 144000 : 72000) * kbps / rate + ((b2 >> 1) & 1u);
        ++stream.frames;
        stream.bytes += length;
        // Channel mode 3 is single channel; one frame in another mode clears the flag for good.
        stream.mono = stream.mono && (b3 >> 6) == 3;
        at += length;
    }
    // A failed read looks like the end of the file inside the loop, so it is told apart here.
    return stream.frames > 0 && !file.ReadFailed();
}

std::uint32_t RoundedKbps(double bitsPerSecond) {
    // Written as a negation so that NaN is refused along with zero and negative rates. The upper
    // limit keeps the rounded value well inside 32 bits.
    if (!(bitsPerSecond > 0) || bitsPerSecond > 1e9) return 0;
    return static_cast<std::uint32_t>(std::lround(bitsPerSecond / 1000));
}

bool IsLosslessWave(const WaveFormat* record) {
    acm::PcmLayout layout;
    // 64-bit float is accepted here whatever DescribePcm says of it.
    return acm::DescribePcm(record, layout) ||
        (record->formatTag == kWaveFormatIeeeFloat && record->bitsPerSample == 64);
}

// The size of a format record with its extra bytes.
std::size_t RecordSize(const WaveFormat* record) {
    return sizeof(WaveFormat) + record->extraSize;
}

}  // namespace

// Bits divided by playing time, the time being frames * samplesPerFrame / sampleRate. 100 frames
// of 418 bytes with 1152 samples at 44100 Hz give 128012.5 bit/s, which RoundedKbps turns into
// 128.
double Mp3Stream::BitsPerSecond() const {
    if (frames == 0 || samplesPerFrame == 0) return 0;
    return static_cast<double>(bytes) * 8 * sampleRate / (static_cast<double>(frames) * samplesPerFrame);
}

SourceCoding InspectSourceCoding(const std::string& path) {
    SourceCoding result;
    const SourceFamily family = FamilyOfFile(path);
    switch (family) {
    case SourceFamily::kUnknown: return result;
    case SourceFamily::kWave: {
        std::vector<std::uint8_t> record;
        if (!ReadPlainWaveRecord(path, record)) return result;
        const auto* format = reinterpret_cast<const WaveFormat*>(record.data());
        result.coding = AudioCoding::kWave;
        result.lossy = !IsLosslessWave(format);
        result.channels = format->channels;
        result.kbps = RoundedKbps(format->avgBytesPerSec * 8.0);
        // Moved last, because format points into the record's storage.
        result.waveFormat = std::move(record);
        return result;
    }
    case SourceFamily::kMpegAudio: {
        result.lossy = true;  // every MPEG audio layer is
        FileWindows file(path);
        Mp3Stream stream;
        if (!file.IsOpen() || !WalkMp3(file, stream)) return result;
        result.coding = AudioCoding::kMp3;
        result.container = true;
        result.kbps = RoundedKbps(stream.BitsPerSecond());
        result.channels = stream.mono ? 1 : 2;
        return result;
    }
    default: break;
    }
    AvAudioFacts facts;
    if (!ReadAvAudioFacts(path, facts)) return result;
    result.lossy = facts.lossy;
    // Clamped before narrowing, as a count of 70000 would otherwise wrap to 4464.
    result.channels = static_cast<std::uint16_t>(std::clamp(facts.channels, 0, 0xFFFF));
    result.kbps = RoundedKbps(static_cast<double>(facts.bitRate));
    // Leaves with the coding still unknown, so the file cannot be copied, while lossy, channels
    // and kbps remain filled in.
    if (facts.audioStreams != 1 || facts.otherStreams != 0) return result;
    result.coding = facts.coding;
    switch (facts.coding) {
    // The coding alone is not enough for a copy: FLAC inside Ogg has the right coding but the
    // wrong container, and the flag stays false.
    case AudioCoding::kFlac: result.container = family == SourceFamily::kFlac; break;
    case AudioCoding::kVorbis:
    case AudioCoding::kOpus: result.container = family == SourceFamily::kOgg; break;
    case AudioCoding::kAac: result.container = family == SourceFamily::kMp4; break;
    case AudioCoding::kWma: result.container = family == SourceFamily::kAsf; break;
    default: break;
    }
    return result;
}

bool TargetIsLossy(const ConversionSettings& settings) {
    switch (settings.outputFormat) {
    case kOutputWav: return !IsLosslessWave(settings.WaveFormatRecord());
    case kOutputFlac: return false;
    // A format without a case of its own counts as lossy.
    default: return true;
    }
}

bool CopiesAsTarget(const SourceCoding& source, const ConversionSettings& settings) {
    if (settings.loudness.mode == LoudnessMode::kNormalise) return false;
    const bool inContainer = source.container;
    const std::uint32_t kbps = source.kbps;
    switch (settings.outputFormat) {
    case kOutputMp3:
        // A rate of 0 means not known and must not pass as a low one. The container is not tested
        // because the coding is set to kMp3 only together with it. With mp3Stereo at 0 the target
        // is mono, so a stereo source has to be encoded.
        return source.coding == AudioCoding::kMp3 && kbps > 0 && kbps <= Mp3MeanKbps(settings) &&
            (settings.mp3Stereo != 0 || source.channels == 1);
    case kOutputWma:
        return source.coding == AudioCoding::kWma && inContainer && kbps > 0 && kbps <= settings.wmaBitrate;
    case kOutputOpus:
        return source.coding == AudioCoding::kOpus && inContainer && kbps > 0 && kbps <= settings.opusBitrate;
    case kOutputAac:
        return source.coding == AudioCoding::kAac && inContainer && kbps > 0 && kbps <= settings.aacBitrate;
    case kOutputVorbis: return source.coding == AudioCoding::kVorbis && inContainer;
    case kOutputFlac: return source.coding == AudioCoding::kFlac && inContainer;
    case kOutputWav: {
        if (source.coding != AudioCoding::kWave) return false;
        const WaveFormat* asked = settings.WaveFormatRecord();
        const std::size_t size = RecordSize(asked);
        // The sizes are compared first so that memcmp stays within both records. Every byte
        // counts, the extra ones included, so records that differ in any field lead to a
        // conversion.
        return source.waveFormat.size() == size && std::memcmp(source.waveFormat.data(), asked, size) == 0;
    }
    default: return false;
    }
}

}  // namespace kestrov
