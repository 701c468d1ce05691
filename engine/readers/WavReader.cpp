#include "engine/readers/WavReader.h"

#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"
#include "acm/PcmStream.h"
#include "support/ByteCursor.h"

namespace kestrov {

namespace {

constexpr std::uint32_t kBlockSeconds = 3;
// Drain calls after the last block; each hands on a full block or ends the
// drain. Only a decoder that never ran dry would reach the bound (hours of audio).
constexpr int kMostDrainCalls = 4096;
// A data size that stands for "unknown": what a writer to a pipe leaves.
constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;

// Unsigned fields of either byte order: RIFF files are little-endian, RIFX big-endian.
struct Fields {
    bool bigEndian = false;
    std::uint16_t U16(ByteCursor& c) const { return bigEndian ? c.Be16() : c.Le16(); }
    std::uint32_t U32(ByteCursor& c) const { return bigEndian ? c.Be32() : c.Le32(); }
    std::uint64_t U64(ByteCursor& c) const { return bigEndian ? c.Be64() : c.Le64(); }
};

// What the chunk walk found: the format record with the extra bytes its
// chunk holds, and where the data chunk's body lies.
struct WaveLayout {
    bool bigEndian = false;
    std::vector<std::uint8_t> format;
    bool haveData = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataSize = 0;
    bool dataSizeKnown = true;  // false for 0, 0xFFFFFFFF and sizes past the end of the file
    std::uint64_t factFrames = 0;
    const WaveFormat* Format() const { return reinterpret_cast<const WaveFormat*>(format.data()); }
};

// Bytes at `offset`, as many as the file has up to count; false on a read error.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
        const ssize_t n = pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The 18-byte record and its extra bytes from the bytes read of a "fmt "
// chunk body of `size` bytes. A chunk shorter than the record has the rest
// zero; a 14-byte one, which has no sample width, has its width worked out
// from the block align. The extra bytes are those the record declares as far
// as the chunk holds them. Fields of a big-endian file are turned round.
std::vector<std::uint8_t> FormatRecord(std::span<const std::uint8_t> body, std::uint32_t size, const Fields& in) {
    const std::size_t n = std::min<std::size_t>(body.size(), size);
    std::uint8_t raw[sizeof(WaveFormat)] = {};
    std::memcpy(raw, body.data(), std::min(sizeof raw, n));
    ByteCursor fields(raw, sizeof raw);
    WaveFormat f;
    f.formatTag = in.U16(fields);
    f.channels = in.U16(fields);
    f.samplesPerSec = in.U32(fields);
    f.avgBytesPerSec = in.U32(fields);
    f.blockAlign = in.U16(fields);
    f.bitsPerSample = in.U16(fields);
    f.extraSize = in.U16(fields);
    if (size < 16 && f.channels != 0) f.bitsPerSample = static_cast<std::uint16_t>(f.blockAlign / f.channels * 8);
    ByteCursor chunk(body.first(n));
    std::span<const std::uint8_t> extra;
    if (chunk.Skip(sizeof(WaveFormat))) extra = chunk.Take(std::min<std::size_t>(f.extraSize, chunk.Remaining()));
    f.extraSize = static_cast<std::uint16_t>(extra.size());
    std::vector<std::uint8_t> record(sizeof(WaveFormat));
    std::memcpy(record.data(), &f, sizeof f);
    record.insert(record.end(), extra.begin(), extra.end());
    if (in.bigEndian && f.formatTag == kWaveFormatExtensible && extra.size() >= 22) {
        // Valid bits and speaker mask are turned round. Writers differ on the
        // sub-format's first field (one 32-bit value or two 16-bit ones), so
        // its tag is taken from whichever half holds it; the rest stays.
        std::uint8_t* ext = record.data() + sizeof(WaveFormat);
        std::reverse(ext, ext + 2);
        std::reverse(ext + 2, ext + 6);
        std::uint8_t* sub = ext + 6;
        ByteCursor halves(sub, 4);
        const std::uint16_t high = in.U16(halves);
        const std::uint16_t low = in.U16(halves);
        const std::uint16_t tag = high != 0 ? high : low;
        const std::uint8_t le[4] = {static_cast<std::uint8_t>(tag), static_cast<std::uint8_t>(tag >> 8), 0, 0};
        std::memcpy(sub, le, sizeof le);
    }
    return record;
}

// The chunk walk: from chunk header to chunk header through the file,
// bounded by the RIFF length where that is believable (not 0, not past the
// file's end) and by the file's size otherwise. Ends as soon as both a
// "fmt " of at least 14 bytes and a "data" chunk are known; the first
// "fmt " counts. False with readError set when a read failed.
bool WalkChunks(int fd, std::uint64_t fileSize, WaveLayout& layout, bool& readError) {
    readError = false;
    std::uint8_t headBytes[12];
    std::size_t got = 0;
    if (!ReadAt(fd, 0, headBytes, sizeof headBytes, got)) {
        readError = true;
        return false;
    }
    ByteCursor head(headBytes, got);
    const bool rf64 = head.NextIs("RF64") || head.NextIs("BW64");
    Fields in;
    in.bigEndian = layout.bigEndian = head.NextIs("RIFX");
    if (!rf64 && !in.bigEndian && !head.NextIs("RIFF")) return false;
    head.Skip(4);
    const std::uint64_t riffEnd = 8 + std::uint64_t{in.U32(head)};
    if (!head.NextIs("WAVE")) return false;
    const std::uint64_t end = (rf64 || riffEnd <= 12 || riffEnd > fileSize) ? fileSize : riffEnd;

    std::uint64_t ds64Data = 0;
    bool haveDs64 = false, haveFormat = false, lookedPastData = false;
    std::uint64_t at = 12;
    while (at <= end && end - at >= 8) {
        std::uint8_t chunkBytes[8];
        if (!ReadAt(fd, at, chunkBytes, sizeof chunkBytes, got)) {
            readError = true;
            return false;
        }
        ByteCursor chunk(chunkBytes, got);
        const std::span<const std::uint8_t> idBytes = chunk.Take(4);
        const std::uint32_t size = in.U32(chunk);
        if (chunk.Failed()) break;
        const std::string_view id(reinterpret_cast<const char*>(idBytes.data()), idBytes.size());
        const std::uint64_t body = at + 8;
        std::uint64_t next = body + size + (size & 1u);  // an odd chunk is followed by a pad byte
        if (id == "fmt " && size >= 14 && !haveFormat) {
            std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(size, WavReader::kMostFormatBytes));
            if (!ReadAt(fd, body, bytes.data(), bytes.size(), got)) {
                readError = true;
                return false;
            }
            if (got >= 14) {
                layout.format = FormatRecord(std::span(bytes).first(got), size, in);
                haveFormat = true;
            }
        } else if (id == "ds64" && rf64 && size >= 16) {
            std::uint8_t sizesBytes[16];
            if (!ReadAt(fd, body, sizesBytes, sizeof sizesBytes, got)) {
                readError = true;
                return false;
            }
            ByteCursor sizes(sizesBytes, got);
            sizes.Skip(8);  // the RIFF size
            const std::uint64_t dataSize = in.U64(sizes);
            if (!sizes.Failed()) {
                ds64Data = dataSize;
                haveDs64 = true;
            }
        } else if (id == "fact" && size >= 4 && layout.factFrames == 0) {
            std::uint8_t countBytes[4];
            if (ReadAt(fd, body, countBytes, sizeof countBytes, got)) {
                ByteCursor count(countBytes, got);
                const std::uint32_t frames = in.U32(count);
                if (!count.Failed()) layout.factFrames = frames;
            }
        } else if (id == "data" && !layout.haveData) {
            layout.haveData = true;
            layout.dataOffset = body;
            std::uint64_t declared = size;
            if (rf64 && size == kUnknownSize && haveDs64) declared = ds64Data;
            const std::uint64_t available = fileSize > body ? fileSize - body : 0;
            layout.dataSizeKnown =
                declared != 0 && !(size == kUnknownSize && !(rf64 && haveDs64)) && declared <= available;
            layout.dataSize = layout.dataSizeKnown ? declared : available;
            next = body + layout.dataSize + (layout.dataSize & 1u);
            if (!layout.dataSizeKnown && !haveFormat) return false;  // nothing after it can be found
        }
        if (haveFormat && layout.haveData) {
            // A compressed format's frame count may follow the data (as this
            // program writes it): the one chunk after the data is looked at.
            if (lookedPastData || layout.factFrames != 0 || !layout.dataSizeKnown) return true;
            lookedPastData = true;
        }
        at = next;
    }
    return haveFormat && layout.haveData;
}

// A record no reading can make sense of, whatever its tag. MPEG data in a
// wave file may carry a block align of 0: its frames find themselves.
bool IsBroken(const WaveFormat& f) {
    return f.channels == 0 || f.samplesPerSec == 0 || (f.blockAlign == 0 && f.formatTag != kWaveFormatMpegLayer3);
}

// Rates and channel counts that every target can take.
bool IsWithinTargets(const WaveFormat& f) {
    return f.samplesPerSec >= acm::PcmStream::kMinRate && f.samplesPerSec <= acm::PcmStream::kMaxRate &&
        f.channels <= acm::PcmStream::kMaxChannels;
}

// Bytes of one block of `format`: three seconds of whole frames, within kMostBlockBytes.
std::uint32_t BlockBytesOf(const WaveFormat& format) {
    const std::uint64_t frame = std::max<std::uint16_t>(format.blockAlign, 1);
    const std::uint64_t wanted = std::uint64_t{format.samplesPerSec} * kBlockSeconds * frame;
    if (wanted <= WavReader::kMostBlockBytes) return static_cast<std::uint32_t>(wanted);
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(1, WavReader::kMostBlockBytes / frame) * frame);
}

// 64-bit float samples: is this record one, and its sub-format tag when EXTENSIBLE.
bool IsDoubleFloat(const WaveFormat* f) {
    if (f->bitsPerSample != 64) return false;
    if (f->formatTag == kWaveFormatIeeeFloat) return true;
    if (f->formatTag != kWaveFormatExtensible || f->extraSize < 22) return false;
    const std::uint8_t* sub = WaveFormatExtra(f) + 6;
    return sub[0] == kWaveFormatIeeeFloat && sub[1] == 0;
}

bool IsPackedFrame(const WaveFormat& f, std::uint16_t bytesPerSample) {
    return f.blockAlign == f.channels * bytesPerSample;
}

void SwapBytes(std::uint8_t* p, std::size_t bytes, int width) {
    for (std::size_t at = 0; at + width <= bytes; at += width) std::reverse(p + at, p + at + width);
}

}  // namespace

WavReader::WavReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code) {
    code = ConvertError::kOk;
    context_ = &context;
    code = Open(sourcePath, context);
    ready_ = code == ConvertError::kOk;
}

ConvertError WavReader::Open(const std::string& sourcePath, ConversionContext& context) {
    file_ = std::make_unique<SFile>(sourcePath, SFile::kRead, SFile::kOpenExisting, false);
    if (!file_->IsOpen()) {
        file_.reset();
        return ConvertError::kReadFailed;
    }
    std::uint8_t sizeFailed = 0;
    const std::uint64_t fileSize = HandleFileSize(file_->Handle(), &sizeFailed);
    WaveLayout layout;
    bool readError = false;
    if (sizeFailed || !WalkChunks(file_->Handle(), fileSize, layout, readError)) return ConvertError::kReadFailed;
    const WaveFormat* record = layout.Format();
    if (IsBroken(*record)) return ConvertError::kReadFailed;

    dataOffset_ = layout.dataOffset;
    dataSize_ = layout.dataSize;
    dataSizeKnown_ = layout.dataSizeKnown;
    sourceBytesPerSecond_ = record->avgBytesPerSec;
    if (lseek(file_->Handle(), static_cast<off_t>(dataOffset_), SEEK_SET) < 0) return ConvertError::kReadFailed;
    remaining_ = dataSize_;
    while ((dataSize_ >> progressShift_) > 0xFFFFFFFFu) ++progressShift_;
    total_ = static_cast<std::uint32_t>(dataSize_ >> progressShift_);

    // Plain PCM of 12 or 20 bits lies in whole bytes, each sample at the top
    // of its container: it reads as the container's width.
    WaveFormat widened{};
    if (record->formatTag == kWaveFormatPcm && record->bitsPerSample % 8 != 0 && record->bitsPerSample < 32 &&
        record->blockAlign == record->channels * ((record->bitsPerSample + 7u) / 8u)) {
        widened = *record;
        widened.bitsPerSample = static_cast<std::uint16_t>((record->bitsPerSample + 7u) / 8u * 8u);
        widened.extraSize = 0;
        record = &widened;
    }
    acm::PcmLayout pcm;
    if (IsDoubleFloat(record) || acm::DescribePcm(record, pcm)) {
        if (const ConvertError failure = SetUpPcm(record, layout.bigEndian); failure != ConvertError::kOk)
            return failure;
    } else if (layout.bigEndian) {
        return ConvertError::kCodecUnavailable;  // no codec of ours reads big-endian blocks
    } else {
        if (const ConvertError failure = SetUpDecoder(record); failure != ConvertError::kOk) return failure;
        // The count trims a block codec's padding; MPEG's own delay and
        // padding are not at the end alone, so its frames stay as decoded.
        if (record->formatTag != kWaveFormatMpegLayer3) factFrames_ = layout.factFrames;
    }

    pcmBufferSize_ = BlockBytesOf(decodeFormat_);
    pcmBuffer_.reset(new (std::nothrow) std::uint8_t[pcmBufferSize_]);
    if (!pcmBuffer_) return ConvertError::kNoMemory;
    if (change_ == SampleChange::kDouble || change_ == SampleChange::kSwapDouble) {
        // The file's frames are twice the size of those handed on.
        sourceBufferSize_ = pcmBufferSize_ * 2;
        sourceBuffer_.reset(new (std::nothrow) std::uint8_t[sourceBufferSize_]);
        if (!sourceBuffer_) return ConvertError::kNoMemory;
    }

    // Speakers other than the usual ones for the count travel on in an
    // EXTENSIBLE record, so that a down-mix knows them.
    std::vector<std::uint8_t> handed(sizeof(WaveFormat));
    std::memcpy(handed.data(), &decodeFormat_, sizeof decodeFormat_);
    if (channelMask_ != 0 && decodeFormat_.channels > 2 &&
        channelMask_ != acm::DefaultChannelMask(decodeFormat_.channels)) {
        handed = acm::ExtensibleRecord(decodeFormat_, channelMask_);
    }
    bool opened = false;
    output_ = CreateOutputStage(context, reinterpret_cast<const WaveFormat*>(handed.data()), opened);
    return opened ? ConvertError::kOk : ConvertError::kOutputFailed;
}

ConvertError WavReader::SetUpPcm(const WaveFormat* record, bool bigEndian) {
    if (!IsWithinTargets(*record)) return ConvertError::kFormatUnsupported;
    acm::PcmLayout pcm;
    if (IsDoubleFloat(record)) {
        // 64-bit float goes on as 32-bit float: no target keeps more.
        if (record->blockAlign != record->channels * 8u) return ConvertError::kCodecUnavailable;
        decodeFormat_ = MakePcmFormat(record->samplesPerSec, record->channels, 32);
        decodeFormat_.formatTag = kWaveFormatIeeeFloat;
        change_ = bigEndian ? SampleChange::kSwapDouble : SampleChange::kDouble;
        fileFrameBytes_ = record->blockAlign;
    } else {
        // Linear PCM and float go on in their own sample format, as a plain
        // record; the manager must be able to take it as it is.
        acm::DescribePcm(record, pcm);
        decodeFormat_ = *record;
        decodeFormat_.formatTag = pcm.type == acm::SampleType::F32 ? kWaveFormatIeeeFloat : kWaveFormatPcm;
        decodeFormat_.bitsPerSample = static_cast<std::uint16_t>(pcm.bytesPerSample * 8);
        decodeFormat_.avgBytesPerSec = decodeFormat_.blockAlign * decodeFormat_.samplesPerSec;
        decodeFormat_.extraSize = 0;
        fileFrameBytes_ = record->blockAlign;
        channelMask_ = pcm.channelMask;
        if (bigEndian) {
            switch (pcm.bytesPerSample) {
            case 2: change_ = SampleChange::kSwap16; break;
            case 3: change_ = SampleChange::kSwap24; break;
            case 4: change_ = SampleChange::kSwap32; break;
            default: break;
            }
            // Padded frames would need a swap per sample slot; none are written.
            if (change_ != SampleChange::kNone && !IsPackedFrame(decodeFormat_, pcm.bytesPerSample))
                return ConvertError::kCodecUnavailable;
        }
    }
    const WaveFormat probeTarget = MakePcmFormat(decodeFormat_.samplesPerSec, decodeFormat_.channels, 16);
    AcmStream probe;
    if (AcmStreamOpen(probe, &decodeFormat_, &probeTarget, kAcmStreamOpenNonRealtime) != 0)
        return ConvertError::kCodecUnavailable;
    return ConvertError::kOk;
}

ConvertError WavReader::SetUpDecoder(const WaveFormat* record) {
    if (!IsWithinTargets(*record)) return ConvertError::kFormatUnsupported;
    // Consistent 16-bit PCM of the source's own rate and channels, mono included.
    const WaveFormat pcm = MakePcmFormat(record->samplesPerSec, record->channels, 16);
    if (AcmStreamOpen(stream_, record, &pcm, kAcmStreamOpenNonRealtime) != 0) return ConvertError::kCodecUnavailable;
    std::uint32_t sourceBytes = 0;
    if (AcmStreamSize(stream_, BlockBytesOf(pcm), sourceBytes, kAcmStreamSizeDestination) != 0)
        return ConvertError::kCodecUnavailable;
    codecBlockBytes_ = record->formatTag == kWaveFormatMpegLayer3 ? 1 : std::max<std::uint16_t>(record->blockAlign, 1);
    sourceBufferSize_ = std::clamp<std::uint32_t>(sourceBytes, codecBlockBytes_, kMostBlockBytes);
    sourceBuffer_.reset(new (std::nothrow) std::uint8_t[sourceBufferSize_]);
    if (!sourceBuffer_) return ConvertError::kNoMemory;
    decodeFormat_ = pcm;
    return ConvertError::kOk;
}

WavReader::~WavReader() {
    output_.reset();  // completes the output file
    pcmBuffer_.reset();
    AcmStreamClose(stream_, 0);
    sourceBuffer_.reset();
    file_.reset();
}

bool WavReader::ProcessNextBlock() {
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

void WavReader::GetProgress(std::uint32_t progress[2]) {
    progress[0] = total_;
    progress[1] = done_;
}

bool WavReader::ReadData(std::uint8_t* into, std::uint32_t count, std::uint32_t& got) {
    std::uint8_t readError = 0;
    got = file_->Read(into, count, kSeekCurrent, &readError);
    if (readError) {
        got = 0;
        context_->failures.Raise(RowProblem::kReadFailed);
        return false;
    }
    if (got < count && remaining_ > got) {
        // The data was all there when the file was opened: it shrank, or
        // the disk failed. What was read is kept, and the loss is reported.
        const std::uint64_t atMs = sourceBytesPerSecond_ ? (doneBytes_ + got) * 1000 / sourceBytesPerSecond_ : 0;
        context_->MarkDamage(static_cast<std::int64_t>(std::min<std::uint64_t>(atMs, INT64_MAX)));
    }
    doneBytes_ += got;
    done_ = static_cast<std::uint32_t>(doneBytes_ >> progressShift_);
    return got == count;
}

void WavReader::Deliver(std::uint8_t* pcm, std::uint32_t bytes) {
    if (factFrames_ != 0) {
        // The fact count ends the audio; the rest of the last block is padding.
        const std::uint64_t left = factFrames_ > framesOut_ ? factFrames_ - framesOut_ : 0;
        const std::uint64_t frames = bytes / decodeFormat_.blockAlign;
        if (frames > left) bytes = static_cast<std::uint32_t>(left * decodeFormat_.blockAlign);
        framesOut_ += std::min(frames, left);
    }
    if (bytes) output_->Write(pcm, bytes);
}

void WavReader::PassOneBlock() {
    const bool narrows = change_ == SampleChange::kDouble || change_ == SampleChange::kSwapDouble;
    std::uint8_t* target = narrows ? sourceBuffer_.get() : pcmBuffer_.get();
    const std::uint32_t room = narrows ? sourceBufferSize_ : pcmBufferSize_;
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining_, room));
    std::uint32_t got = 0;
    const bool whole = ReadData(target, count, got);
    remaining_ = whole ? remaining_ - count : 0;
    if (context_->failures.Has(RowProblem::kReadFailed)) return;
    // Only whole frames go on: a last partial one holds no sound.
    const std::uint32_t bytes = remaining_ != 0 ? got : got / fileFrameBytes_ * fileFrameBytes_;
    std::uint32_t pcmBytes = bytes;
    switch (change_) {
    case SampleChange::kNone: break;
    case SampleChange::kSwap16: SwapBytes(target, bytes, 2); break;
    case SampleChange::kSwap24: SwapBytes(target, bytes, 3); break;
    case SampleChange::kSwap32: SwapBytes(target, bytes, 4); break;
    case SampleChange::kSwapDouble: SwapBytes(target, bytes, 8); [[fallthrough]];
    case SampleChange::kDouble: {
        const std::uint32_t samples = bytes / 8;
        for (std::uint32_t i = 0; i < samples; ++i) {
            double v;
            std::memcpy(&v, target + 8 * std::size_t{i}, sizeof v);
            const auto narrowed = static_cast<float>(v);
            std::memcpy(pcmBuffer_.get() + 4 * std::size_t{i}, &narrowed, sizeof narrowed);
        }
        pcmBytes = samples * 4;
        break;
    }
    }
    if (pcmBytes) Deliver(pcmBuffer_.get(), pcmBytes);
}

void WavReader::DecodeOneBlock() {
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining_, sourceBufferSize_ - carried_));
    std::uint32_t available = carried_;
    if (count > 0) {
        std::uint32_t got = 0;
        const bool whole = ReadData(sourceBuffer_.get() + carried_, count, got);
        if (context_->failures.Has(RowProblem::kReadFailed)) {
            remaining_ = 0;
            return;
        }
        available += got;
        if (!whole) {
            // The file ends inside the data: its whole codec blocks are decoded.
            remaining_ = 0;
            DrainDecoder(available / codecBlockBytes_ * codecBlockBytes_);
            return;
        }
        remaining_ -= count;
    }
    if (remaining_ == 0) {
        // A data chunk of unknown size ends where the file does, perhaps in a block.
        DrainDecoder(dataSizeKnown_ ? available : available / codecBlockBytes_ * codecBlockBytes_);
        return;
    }

    AcmStreamHeader header;
    header.source = sourceBuffer_.get();
    header.sourceLength = available;
    header.destination = pcmBuffer_.get();
    header.destinationLength = pcmBufferSize_;
    AcmStreamPrepareHeader(stream_, header, 0);
    const int result = AcmStreamConvert(stream_, header, 0);
    AcmStreamUnprepareHeader(stream_, header, 0);
    if (result != 0) {
        // The decoder skips damaged blocks itself; one that fails cannot go on.
        remaining_ = 0;
        context_->failures.Raise(RowProblem::kReadFailed);
        return;
    }
    const std::uint32_t used = std::min(header.sourceLengthUsed, available);
    const std::uint32_t produced = std::min(header.destinationLengthUsed, pcmBufferSize_);
    carried_ = available - used;
    if (carried_ && used) std::memmove(sourceBuffer_.get(), sourceBuffer_.get() + used, carried_);
    if (produced) {
        Deliver(pcmBuffer_.get(), produced);
    } else if (used == 0 && count == 0) {
        remaining_ = 0;  // the decoder neither takes nor gives: nothing would ever change
    }
}

void WavReader::DrainDecoder(std::uint32_t available) {
    const std::uint8_t* source = sourceBuffer_.get();
    std::uint32_t left = available;
    std::uint32_t filled = 0;
    for (int call = 0; call < kMostDrainCalls; ++call) {
        AcmStreamHeader header;
        header.source = left ? source : nullptr;
        header.sourceLength = left;
        header.destination = pcmBuffer_.get() + filled;
        header.destinationLength = pcmBufferSize_ - filled;
        AcmStreamPrepareHeader(stream_, header, 0);
        const int result = AcmStreamConvert(stream_, header, kAcmStreamConvertEnd);
        AcmStreamUnprepareHeader(stream_, header, 0);
        if (result != 0) break;
        const std::uint32_t used = std::min(header.sourceLengthUsed, left);
        const std::uint32_t produced = std::min(header.destinationLengthUsed, pcmBufferSize_ - filled);
        source += used;
        left -= used;
        filled += produced;
        if (filled == pcmBufferSize_) {
            Deliver(pcmBuffer_.get(), filled);
            filled = 0;
            continue;
        }
        // Less than the room asked for, with nothing left to give it: drained.
        if (left == 0 || (used == 0 && produced == 0)) break;
    }
    carried_ = 0;
    if (filled) Deliver(pcmBuffer_.get(), filled);
}

std::unique_ptr<Reader> CreateWaveReader(const std::string& sourcePath, ConversionContext& context,
                                         ConvertError& code) {
    return std::make_unique<WavReader>(sourcePath, context, code);
}

bool ReadPlainWaveRecord(const std::string& sourcePath, std::vector<std::uint8_t>& record) {
    record.clear();
    SFile file(sourcePath, SFile::kRead, SFile::kOpenExisting, false);
    if (!file.IsOpen()) return false;
    std::uint8_t sizeFailed = 0;
    const std::uint64_t fileSize = HandleFileSize(file.Handle(), &sizeFailed);
    std::uint8_t headBytes[4];
    std::size_t got = 0;
    if (sizeFailed || !ReadAt(file.Handle(), 0, headBytes, sizeof headBytes, got)) return false;
    if (!ByteCursor(headBytes, got).NextIs("RIFF")) return false;
    WaveLayout layout;
    bool readError = false;
    if (!WalkChunks(file.Handle(), fileSize, layout, readError) || !layout.dataSizeKnown || IsBroken(*layout.Format()))
        return false;
    record = std::move(layout.format);
    return true;
}

}  // namespace kestrov
