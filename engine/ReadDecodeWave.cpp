#include "engine/ReadDecodeWave.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "acm/PcmFormat.h"
#include "engine/Codecs.h"

namespace kestrov {

namespace {

constexpr std::uint32_t kBlockSeconds = 3;
// Drain calls after the last block; each hands on a full block or ends the
// drain. Only a decoder that never ran dry would reach the bound (hours of audio).
constexpr int kMostDrainCalls = 4096;

std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool IsTag(const std::uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// What the header walk found: the format record with the extra bytes its
// chunk holds, and where the data chunk's body lies.
struct WaveLayout {
    std::vector<std::uint8_t> format;
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    const WaveFormat* Format() const { return reinterpret_cast<const WaveFormat*>(format.data()); }
};

// The 18-byte record and its extra bytes from a "fmt " chunk of `size` bytes
// at `body`. A shorter chunk takes what it lacks from the bytes after it (zero
// past the read); a 14-byte one, which has no sample width, has its width
// worked out from the block align. The extra bytes are those the record
// declares as far as the chunk and the read hold them.
std::vector<std::uint8_t> FormatRecord(const std::uint8_t* bytes, std::size_t n, std::size_t body,
                                       std::uint32_t size) {
    std::vector<std::uint8_t> record(sizeof(WaveFormat), 0);
    std::memcpy(record.data(), bytes + body, std::min(sizeof(WaveFormat), n - body));
    WaveFormat f;
    std::memcpy(&f, record.data(), sizeof f);
    if (size < 16 && f.channels != 0)
        f.bitsPerSample = static_cast<std::uint16_t>(f.blockAlign / f.channels * 8);
    std::size_t extra = 0;
    if (size >= sizeof(WaveFormat) && n - body >= sizeof(WaveFormat))
        extra = std::min<std::size_t>({f.extraSize, size - sizeof(WaveFormat),
                                       n - body - sizeof(WaveFormat)});
    f.extraSize = static_cast<std::uint16_t>(extra);
    std::memcpy(record.data(), &f, sizeof f);
    const std::uint8_t* extraBytes = bytes + body + sizeof(WaveFormat);
    record.insert(record.end(), extraBytes, extraBytes + extra);
    return record;
}

// The chunk walk over the first n bytes of the file, bounded by the RIFF
// length; ends as soon as both a "fmt " of at least 14 bytes and a "data"
// chunk are known.
bool WalkHeader(const std::uint8_t* bytes, std::size_t n, WaveLayout& layout) {
    if (n < 12 || !IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "WAVE")) return false;
    const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t{ReadLe32(bytes + 4)}, n);
    bool haveFormat = false, haveData = false;
    std::uint64_t at = 12;
    while (at + 8 <= end) {
        const std::uint8_t* chunk = bytes + at;
        const std::uint32_t size = ReadLe32(chunk + 4);
        const std::uint64_t body = at + 8;
        if (IsTag(chunk, "fmt ") && size >= 14) {
            layout.format = FormatRecord(bytes, n, static_cast<std::size_t>(body), size);
            haveFormat = true;
        } else if (IsTag(chunk, "data")) {
            layout.dataOffset = static_cast<std::uint32_t>(body);
            layout.dataSize = size;
            haveData = true;
        }
        if (haveFormat && haveData) return true;
        at = body + size + (size & 1u);  // an odd chunk is followed by a pad byte
    }
    return false;
}

// A record no reading can make sense of, whatever its tag.
bool IsBroken(const WaveFormat& f) {
    return f.channels == 0 || f.samplesPerSec == 0 || f.blockAlign == 0;
}

// Bytes of one block of `format`: three seconds of whole frames, within kMostBlockBytes.
std::uint32_t BlockBytesOf(const WaveFormat& format) {
    const std::uint64_t frame = format.blockAlign;
    const std::uint64_t wanted = std::uint64_t{format.samplesPerSec} * kBlockSeconds * frame;
    if (wanted <= CLReadDecodeWave::kMostBlockBytes) return static_cast<std::uint32_t>(wanted);
    return static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, CLReadDecodeWave::kMostBlockBytes / frame) * frame);
}

}  // namespace

CLReadDecodeWave::CLReadDecodeWave(const std::string& sourcePath, ConversionContext& context,
                                   std::uint8_t& code) {
    code = kConvertOk;
    code = Open(sourcePath, context);
    ready_ = code == kConvertOk;
}

std::uint8_t CLReadDecodeWave::Open(const std::string& sourcePath, ConversionContext& context) {
    file_ = std::make_unique<SFile>(sourcePath, SFile::kRead, SFile::kOpenExisting, false);
    if (!file_->IsOpen()) {
        file_.reset();
        return kConvertReadFailed;
    }

    WaveLayout layout;
    {
        std::vector<std::uint8_t> scratch(kHeaderReadSize);
        std::uint8_t readError = 0;
        const std::uint32_t n = file_->Read(scratch.data(), kHeaderReadSize, kSeekStart, &readError);
        if (readError || !WalkHeader(scratch.data(), n, layout)) return kConvertReadFailed;
    }
    const WaveFormat* record = layout.Format();
    if (IsBroken(*record)) return kConvertReadFailed;

    dataOffset_ = layout.dataOffset;
    dataSize_ = layout.dataSize;
    if (lseek(file_->Handle(), dataOffset_, SEEK_SET) < 0) return kConvertReadFailed;
    remaining_ = total_ = dataSize_;

    acm::PcmLayout pcm;
    if (acm::DescribePcm(record, pcm)) {
        // Linear PCM and float go on in their own sample format, as a plain
        // record; the manager must be able to take it as it is.
        decodeFormat_ = *record;
        decodeFormat_.formatTag = pcm.type == acm::SampleType::F32 ? kWaveFormatIeeeFloat : kWaveFormatPcm;
        decodeFormat_.bitsPerSample = static_cast<std::uint16_t>(pcm.bytesPerSample * 8);
        decodeFormat_.avgBytesPerSec = decodeFormat_.blockAlign * decodeFormat_.samplesPerSec;
        decodeFormat_.extraSize = 0;
        const WaveFormat probeTarget = MakePcmFormat(pcm.rate, pcm.channels, 16);
        AcmStream probe;
        if (acmStreamOpen(probe, &decodeFormat_, &probeTarget, kAcmStreamOpenNonRealtime) != 0)
            return kConvertCodecUnavailable;
    } else if (const std::uint8_t failure = SetUpDecoder(record)) {
        return failure;
    }

    pcmBufferSize_ = BlockBytesOf(decodeFormat_);
    pcmBuffer_.reset(new (std::nothrow) std::uint8_t[pcmBufferSize_]);
    if (!pcmBuffer_) return kConvertNoMemory;

    std::uint8_t opened = 0;
    output_ = CreateOutputStage(context, &decodeFormat_, opened);
    return opened ? kConvertOk : kConvertOutputFailed;
}

std::uint8_t CLReadDecodeWave::SetUpDecoder(const WaveFormat* record) {
    // Consistent 16-bit PCM of the source's own rate and channels, mono included.
    if (record->channels > 0xFFFF / 2) return kConvertCodecUnavailable;
    const WaveFormat pcm = MakePcmFormat(record->samplesPerSec, record->channels, 16);
    if (acmStreamOpen(stream_, record, &pcm, kAcmStreamOpenNonRealtime) != 0)
        return kConvertCodecUnavailable;
    std::uint32_t sourceBytes = 0;
    if (acmStreamSize(stream_, BlockBytesOf(pcm), sourceBytes, kAcmStreamSizeDestination) != 0)
        return kConvertCodecUnavailable;
    sourceBufferSize_ = std::clamp<std::uint32_t>(sourceBytes, 1, kMostBlockBytes);
    sourceBuffer_.reset(new (std::nothrow) std::uint8_t[sourceBufferSize_]);
    if (!sourceBuffer_) return kConvertNoMemory;
    decodeFormat_ = pcm;
    return kConvertOk;
}

CLReadDecodeWave::~CLReadDecodeWave() {
    output_.reset();  // completes the output file
    pcmBuffer_.reset();
    acmStreamClose(stream_, 0);
    sourceBuffer_.reset();
    file_.reset();
}

bool CLReadDecodeWave::ProcessNextBlock() {
    // A reader that failed keeps its output stage (its file is completed
    // when the reader goes) but hands it nothing.
    if (!ready_ || !output_ || !file_) return false;
    if (remaining_ != 0) {
        if (stream_) {
            DecodeOneBlock();
        } else {
            PassOneBlock();
        }
    }
    return remaining_ != 0;
}

void CLReadDecodeWave::GetProgress(std::uint32_t progress[2]) {
    progress[0] = total_;
    progress[1] = done_;
}

void CLReadDecodeWave::PassOneBlock() {
    const std::uint32_t count = std::min(remaining_, pcmBufferSize_);
    std::uint8_t readError = 0;
    const std::uint32_t got = file_->Read(pcmBuffer_.get(), count, kSeekCurrent, &readError);
    if (readError || got < count) {
        remaining_ = 0;  // the source ends here; the partial block is dropped
        return;
    }
    done_ += count;
    remaining_ -= count;
    output_->Write(pcmBuffer_.get(), count);
}

void CLReadDecodeWave::DecodeOneBlock() {
    const std::uint32_t count = std::min(remaining_, sourceBufferSize_ - carried_);
    if (count > 0) {
        std::uint8_t readError = 0;
        const std::uint32_t got =
            file_->Read(sourceBuffer_.get() + carried_, count, kSeekCurrent, &readError);
        if (readError || got < count) {
            // The partial block is dropped; what earlier blocks left in the decoder still goes on.
            remaining_ = 0;
            DrainDecoder(carried_);
            return;
        }
        done_ += count;
        remaining_ -= count;
    }
    const std::uint32_t available = carried_ + count;
    if (remaining_ == 0) {
        DrainDecoder(available);
        return;
    }

    AcmStreamHeader header;
    header.source = sourceBuffer_.get();
    header.sourceLength = available;
    header.destination = pcmBuffer_.get();
    header.destinationLength = pcmBufferSize_;
    acmStreamPrepareHeader(stream_, header, 0);
    const int result = acmStreamConvert(stream_, header, 0);
    acmStreamUnprepareHeader(stream_, header, 0);
    if (result != 0) {
        remaining_ = 0;  // a decoder that fails ends the source as a failed read does
        return;
    }
    const std::uint32_t used = std::min(header.sourceLengthUsed, available);
    const std::uint32_t produced = std::min(header.destinationLengthUsed, pcmBufferSize_);
    carried_ = available - used;
    if (carried_ && used) std::memmove(sourceBuffer_.get(), sourceBuffer_.get() + used, carried_);
    if (produced) {
        output_->Write(pcmBuffer_.get(), produced);
    } else if (used == 0 && count == 0) {
        remaining_ = 0;  // the decoder neither takes nor gives: nothing would ever change
    }
}

void CLReadDecodeWave::DrainDecoder(std::uint32_t available) {
    const std::uint8_t* source = sourceBuffer_.get();
    std::uint32_t left = available;
    std::uint32_t filled = 0;
    for (int call = 0; call < kMostDrainCalls; ++call) {
        AcmStreamHeader header;
        header.source = left ? source : nullptr;
        header.sourceLength = left;
        header.destination = pcmBuffer_.get() + filled;
        header.destinationLength = pcmBufferSize_ - filled;
        acmStreamPrepareHeader(stream_, header, 0);
        const int result = acmStreamConvert(stream_, header, kAcmStreamConvertEnd);
        acmStreamUnprepareHeader(stream_, header, 0);
        if (result != 0) break;
        const std::uint32_t used = std::min(header.sourceLengthUsed, left);
        const std::uint32_t produced = std::min(header.destinationLengthUsed, pcmBufferSize_ - filled);
        source += used;
        left -= used;
        filled += produced;
        if (filled == pcmBufferSize_) {
            output_->Write(pcmBuffer_.get(), filled);
            filled = 0;
            continue;
        }
        // Less than the room asked for, with nothing left to give it: drained.
        if (left == 0 || (used == 0 && produced == 0)) break;
    }
    carried_ = 0;
    if (filled) output_->Write(pcmBuffer_.get(), filled);
}

std::unique_ptr<CLReadDecodeBase> CreateWaveReader(const std::string& sourcePath, ConversionContext& context,
                                                   std::uint8_t& code) {
    return std::make_unique<CLReadDecodeWave>(sourcePath, context, code);
}

}  // namespace kestrov
