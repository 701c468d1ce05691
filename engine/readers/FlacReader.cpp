/*
 * Decodes a FLAC file through libFLAC into interleaved little-endian PCM of 16, 24 or 32 bits and
 * hands it to an output stage in blocks. Construction does the checks: it reads the header, picks
 * the speaker mask and decodes until a first frame is in hand before the output is created. Each
 * later call tops up the shared block buffer and writes it out. libFLAC pulls bytes and returns
 * samples through static callbacks that run inside the decode calls, so they communicate with the
 * methods through the reader's fields. Damage is noted at its first place and reported once, when
 * decoding ends.
 */
#include "engine/readers/FlacReader.h"

#include <FLAC/stream_decoder.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "acm/ChannelMix.h"
#include "acm/PcmFormat.h"
#include "acm/PcmStream.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/readers/TagCount.h"
#include "support/ByteCursor.h"
#include "support/RegularFile.h"

namespace kestrov {

namespace {

// PCM bytes handed on at a time (whole frames).
constexpr std::size_t kBlockBytes = 512 * 1024;
// Progress runs on this scale, whatever its measure.
constexpr std::uint32_t kProgressScale = 1u << 24;
// FLAC's speakers for 1 to 8 channels, as WAVE masks.
constexpr std::uint32_t kFlacMasks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x70F, 0x63F};
// Kept in upper case, because MaskOfComment folds the file's text to upper case and compares it
// with this as it stands.
constexpr std::string_view kMaskComment = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=";
// The most metadata blocks walked, and the largest comment block read, for the mask.
constexpr int kMostMetadataBlocks = 4096;
constexpr std::uint32_t kMostCommentBlockBytes = 4u << 20;

// The mask of a "WAVEFORMATEXTENSIBLE_CHANNEL_MASK=0x…" comment; 0 when it is none.
std::uint32_t MaskOfComment(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Turns away a bare name without a value too, and keeps the loop below inside the text.
    if (text.size() <= kMaskComment.size()) return 0;
    for (std::size_t i = 0; i < kMaskComment.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != kMaskComment[i]) return 0;
    std::string_view value = text.substr(kMaskComment.size());
    int base = 10;
    // from_chars takes no 0x prefix, even in base 16, so it is removed here and only selects the
    // base.
    if (value.starts_with("0x") || value.starts_with("0X")) {
        value.remove_prefix(2);
        base = 16;
    }
    std::uint32_t mask = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), mask, base);
    // The whole value must be a number that fits 32 bits: "0x33" gives 0x33, while "0x33 " with a
    // trailing blank, or a value that overflows, gives 0 and counts as no mask.
    return error == std::errc() && end == value.data() + value.size() ? mask : 0;
}

// Fills the whole count or returns false, at an error or at the end of the file; short reads are
// continued. pread leaves the descriptor's offset alone, so the walk doesn't disturb where the
// decoder starts to read.
bool ReadAt(int fd, std::uint64_t at, std::uint8_t* into, std::size_t count) {
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The speakers a FLAC file's comment names, read from its first comment
// block by our own walk (a block that claims billions of comments costs
// nothing); 0 when it names none.
std::uint32_t CommentedMask(int fd) {
    std::uint64_t at = 0;
    std::uint8_t head[10];
    // ID3v2 tags in front of the stream, as the decoder steps over them.
    for (int tags = 0; tags < 16 && ReadAt(fd, at, head, sizeof head) && std::memcmp(head, "ID3", 3) == 0; ++tags) {
        // The tag size holds seven bits a byte: 00 00 02 01 is 2 * 128 + 1 = 257, so the walk
        // moves on 267 bytes with the tag's own 10-byte header, and 10 more when the flag
        // announces a footer.
        ByteCursor size(head + 6, 4);
        at += 10 + size.SyncSafe32() + ((head[5] & 0x10) ? 10 : 0);
    }
    if (!ReadAt(fd, at, head, 4) || std::memcmp(head, "fLaC", 4) != 0) return 0;
    at += 4;
    for (int blocks = 0; blocks < kMostMetadataBlocks; ++blocks) {
        if (!ReadAt(fd, at, head, 4)) return 0;
        ByteCursor block(head, 4);
        // The low seven bits are the block's type and the top bit marks the last block, hence the
        // two masks below.
        const std::uint8_t type = block.U8();
        const std::uint32_t length = block.Be24();
        if ((type & 0x7F) == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            // The 24-bit length could ask for nearly 16 MiB; a block over the limit is given up
            // before anything is allocated for it.
            if (length > kMostCommentBlockBytes) return 0;
            std::vector<std::uint8_t> body(length);
            if (!ReadAt(fd, at + 4, body.data(), body.size())) return 0;
            ByteCursor list(body);
            list.Skip(list.Le32());  // the vendor
            const std::uint32_t count = list.Le32();
            // The count is the file's claim and may be anything up to 32 bits; the cursor running
            // out of bytes is what ends the loop then.
            for (std::uint32_t i = 0; i < count && !list.Failed(); ++i) {
                const std::span<const std::uint8_t> comment = list.Take(list.Le32());
                if (list.Failed()) break;
                if (const std::uint32_t mask = MaskOfComment(comment); mask != 0) return mask;
            }
            return 0;
        }
        if (type & 0x80) return 0;  // the last block
        // Steps over the 4-byte block header and the body: a 34-byte STREAMINFO at offset 4 puts
        // the next block at 42.
        at += 4 + std::uint64_t{length};
    }
    return 0;
}

// Each round clears the lowest set bit, so 0x33 goes to 0x32, 0x30, 0x20 and 0: four speakers.
int BitCount(std::uint32_t mask) {
    int count = 0;
    for (; mask; mask &= mask - 1) ++count;
    return count;
}

// Open must succeed before SetUpOutput, which relies on the STREAMINFO fields, and
// ProcessNextBlock works only once output_ exists. After a failure at any stage ended_ is set and
// the reader yields nothing.
class FlacReader final : public Reader {
public:
    FlacReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);
    ~FlacReader() override;
    FlacReader(const FlacReader&) = delete;
    FlacReader& operator=(const FlacReader&) = delete;

    bool ProcessNextBlock() override;
    void GetProgress(std::uint32_t progress[2]) override;

private:
    ConvertError Open(const std::string& sourcePath);
    ConvertError SetUpOutput();
    // Decodes until a block is full or the stream ends; false at its end.
    bool DecodeBlock();
    // False when the frame is larger than a FLAC frame can be.
    bool Append(const FLAC__Frame& frame, const FLAC__int32* const channels[]);
    void MarkLoss();
    void Deliver();
    void End();

    // Static, since libFLAC takes plain function pointers; self is the reader given to
    // init_stream.
    static FLAC__StreamDecoderReadStatus OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                                void* self);
    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    ConversionContext& context_;
    std::unique_ptr<RegularFile> source_;
    FLAC__StreamDecoder* decoder_ = nullptr;
    bool initialised_ = false;
    std::unique_ptr<OutputStage> output_;
    // The PCM of whole frames waiting to go on: room for a block and one
    // frame more, uninitialised (a short file touches only what it fills).
    std::unique_ptr<std::uint8_t[]> block_;
    std::size_t blockRoom_ = 0;
    // Bytes of block_ in use, a whole number of frames; Deliver sets it back to 0.
    std::size_t blockFill_ = 0;

    // The stream as STREAMINFO declares it.
    bool haveInfo_ = false;
    std::uint32_t rate_ = 0;
    std::uint32_t channels_ = 0;
    std::uint32_t bits_ = 0;
    std::uint64_t declaredFrames_ = 0;  // 0: not declared
    std::uint32_t mask_ = 0;            // a comment's speakers; 0 for FLAC's own
    // What goes on: bytes a sample, and the shift to the top of them.
    std::uint32_t width_ = 2;
    std::uint32_t shift_ = 0;

    // Set by OnRead when the system reports an error; it tells a failed read from a stream that
    // simply holds no audio.
    bool readFailed_ = false;
    bool ended_ = false;
    // Never cleared once set, so lossAtMs_ stays at the first loss.
    bool lost_ = false;
    std::int64_t lossAtMs_ = 0;
    // Frames put into the block, including those not yet delivered; both the progress and the
    // place of a loss come from it.
    std::uint64_t framesOut_ = 0;
    std::uint64_t bytesRead_ = 0;
    std::int64_t fileSize_ = 0;
};

// Failure is reported through code, not by an exception of its own; the object still exists then,
// with ended_ set.
FlacReader::FlacReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code)
    : context_(context) {
    code = Open(sourcePath);
    if (code == ConvertError::kOk) code = SetUpOutput();
    if (code != ConvertError::kOk) ended_ = true;
}

FlacReader::~FlacReader() {
    output_.reset();  // completes the output file
    if (decoder_) FLAC__stream_decoder_delete(decoder_);
}

ConvertError FlacReader::Open(const std::string& sourcePath) {
    source_ = std::make_unique<RegularFile>(sourcePath);
    if (source_->Status() == RegularFile::State::kNotRegular) return ConvertError::kNotRegularFile;
    if (!source_->IsOpen()) return ConvertError::kReadFailed;
    const int fd = source_->Handle();
    // The count polls the cancel itself, so the next line looks at the cancel again before its
    // result is relied on.
    if (DeclaredTagCount(fd, [this] { return context_.Cancelled(); }) > kMostTags) return ConvertError::kTooManyTags;
    if (context_.Cancelled() || ::lseek(fd, 0, SEEK_SET) != 0) return ConvertError::kReadFailed;
    mask_ = CommentedMask(fd);
    // The size serves the progress of streams that declare no length. The offset must return to 0,
    // because OnRead reads on from wherever it stands.
    fileSize_ = ::lseek(fd, 0, SEEK_END);
    if (fileSize_ < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return ConvertError::kReadFailed;

    decoder_ = FLAC__stream_decoder_new();
    if (!decoder_) return ConvertError::kNoMemory;
    // Has to come before the init call, as libFLAC refuses settings afterwards; the verdict comes
    // from finish in End.
    FLAC__stream_decoder_set_md5_checking(decoder_, true);
    // The four nulls are the seek, tell, length and end-of-file callbacks: the stream is read
    // forward only, and its end shows when OnRead gets 0 bytes.
    if (FLAC__stream_decoder_init_stream(decoder_, OnRead, nullptr, nullptr, nullptr, nullptr, OnWrite, OnMetadata,
                                         OnError, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return ConvertError::kNoMemory;
    initialised_ = true;
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !haveInfo_)
        return readFailed_ ? ConvertError::kReadFailed : ConvertError::kNoAudio;
    return ConvertError::kOk;
}

ConvertError FlacReader::SetUpOutput() {
    if (channels_ == 0 || channels_ > acm::PcmStream::kMaxChannels || rate_ < acm::PcmStream::kMinRate ||
        rate_ > acm::PcmStream::kMaxRate || bits_ < 4 || bits_ > 32)
        return ConvertError::kFormatUnsupported;
    // Samples go to the next whole width and are shifted to its top: 20 bits give 3 bytes and a
    // shift of 4, 12 bits give 2 bytes and a shift of 4.
    width_ = bits_ <= 16 ? 2 : bits_ <= 24 ? 3 : 4;
    shift_ = width_ * 8 - bits_;
    // Decoding stops once kBlockBytes are held, so the largest frame must still fit behind a
    // nearly full block. For 16-bit stereo that is 524288 + 65535 * 4 = 786428 bytes.
    blockRoom_ = kBlockBytes + std::size_t{FLAC__MAX_BLOCK_SIZE} * channels_ * width_;
    block_.reset(new (std::nothrow) std::uint8_t[blockRoom_]);
    if (!block_) return ConvertError::kNoMemory;
    // The first frame shows that the stream holds audio at all.
    while (blockFill_ == 0 && !ended_) {
        // One call may yield no PCM, as when OnWrite drops a frame, hence the loop. The frame
        // found stays in the block and goes out with the first ProcessNextBlock.
        if (!FLAC__stream_decoder_process_single(decoder_)) break;
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
        // process_single also returns true at the end of the stream; without a look at the state
        // this loop would never finish.
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) break;
    }
    if (blockFill_ == 0) return readFailed_ ? ConvertError::kReadFailed : ConvertError::kNoAudio;

    WaveFormat decoded =
        MakePcmFormat(rate_, static_cast<std::uint16_t>(channels_), static_cast<std::uint16_t>(width_ * 8));
    // Held as bytes because an extensible record may take its place below. A comment's mask counts
    // only if it has one speaker per channel: 0x107 has four and is kept for four channels, while
    // 0x3 on three channels gives way to FLAC's own 0x7. Mono and stereo keep the plain record.
    std::vector<std::uint8_t> handed(sizeof decoded);
    std::memcpy(handed.data(), &decoded, sizeof decoded);
    // Speakers other than the usual ones for the count travel on, so that a down-mix knows them.
    const std::uint32_t mask = mask_ != 0 && BitCount(mask_) == static_cast<int>(channels_)
        ? mask_
        : (channels_ < std::size(kFlacMasks) ? kFlacMasks[channels_] : 0);
    // (A bare count's speakers are acm::DefaultChannelMask's.)
    if (channels_ > 2 && mask != 0 && mask != acm::DefaultChannelMask(static_cast<int>(channels_)))
        handed = acm::ExtensibleRecord(decoded, mask);
    bool opened = false;
    output_ = CreateOutputStage(context_, reinterpret_cast<const WaveFormat*>(handed.data()), opened);
    if (!opened) return ConvertError::kOutputFailed;
    return ConvertError::kOk;
}

// The call that returns false may still have delivered the last PCM. Decoding is skipped when the
// block is already full, as one large first frame can make it: 65535 frames of 8 channels at 4
// bytes exceed kBlockBytes.
bool FlacReader::ProcessNextBlock() {
    if (!output_ || ended_) return false;
    if (blockFill_ < kBlockBytes) DecodeBlock();
    Deliver();
    return !ended_;
}

bool FlacReader::DecodeBlock() {
    while (blockFill_ < kBlockBytes && !ended_) {
        // Ends without End(), so a cancelled run records neither damage nor a failed checksum.
        if (context_.Cancelled()) {
            ended_ = true;
            return false;
        }
        const bool processed = FLAC__stream_decoder_process_single(decoder_);
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
        if (!processed || state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) End();
    }
    return !ended_;
}

void FlacReader::End() {
    ended_ = true;
    if (context_.Cancelled()) return;
    // Read before finish, which resets the decoder and its state.
    const bool reachedEnd = FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM;
    if (readFailed_) MarkLoss();
    // A stream that stops short of its declared length is a loss at the point reached: 220500 of
    // 441000 frames at 44100 Hz marks 5000 ms, unless an earlier loss was noted.
    if (declaredFrames_ != 0 && framesOut_ < declaredFrames_) MarkLoss();
    // The signature covers the whole stream: checked only when it was all read undamaged.
    const bool signatureHolds = FLAC__stream_decoder_finish(decoder_) != 0;
    // Lost audio would spoil the signature anyway, so it is reported as damage alone; a failed
    // checksum means that everything decoded and yet differs.
    if (reachedEnd && !lost_ && !signatureHolds) context_.checksumFailed.store(true);
    if (lost_) context_.MarkDamage(lossAtMs_);
}

// Takes the position from the frames kept so far: 66150 at 44100 Hz is 1500 ms. Later calls change
// nothing.
void FlacReader::MarkLoss() {
    if (lost_) return;
    lost_ = true;
    lossAtMs_ = rate_ > 0 ? static_cast<std::int64_t>(framesOut_ * 1000 / rate_) : 0;
}

bool FlacReader::Append(const FLAC__Frame& frame, const FLAC__int32* const channels[]) {
    const std::uint32_t frames = frame.header.blocksize;
    const std::size_t bytes = std::size_t{frames} * channels_ * width_;
    // Checked before the first sample is written, so a refused frame leaves the block and the
    // counters as they were.
    if (bytes > blockRoom_ - blockFill_) return false;
    std::uint8_t* out = block_.get() + blockFill_;
    // Writing int16 values directly gives the right byte order only on a little-endian machine;
    // others take the byte loop below.
    if (width_ == 2 && shift_ == 0 && std::endian::native == std::endian::little) {
        // 16-bit, the common case: whole samples, in a loop the compiler can widen.
        auto* samples = reinterpret_cast<std::int16_t*>(out);
        if (channels_ == 2) {
            for (std::uint32_t i = 0; i < frames; ++i) {
                samples[2 * i] = static_cast<std::int16_t>(channels[0][i]);
                samples[2 * i + 1] = static_cast<std::int16_t>(channels[1][i]);
            }
        } else {
            // Sample i of channel c lands at i * channels_ + c, which interleaves libFLAC's
            // separate channel arrays.
            for (std::uint32_t c = 0; c < channels_; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    samples[std::size_t{i} * channels_ + c] = static_cast<std::int16_t>(channels[c][i]);
        }
    } else {
        for (std::uint32_t i = 0; i < frames; ++i) {
            for (std::uint32_t c = 0; c < channels_; ++c) {
                // Shifted as unsigned, which keeps the bits of negative samples: a 20-bit -1
                // becomes 0xFFFFFFF0 and is written as F0 FF FF, low byte first on any machine.
                const auto value = static_cast<std::uint32_t>(channels[c][i]) << shift_;
                for (std::uint32_t b = 0; b < width_; ++b) *out++ = static_cast<std::uint8_t>(value >> (8 * b));
            }
        }
    }
    blockFill_ += bytes;
    framesOut_ += frames;
    return true;
}

// The buffer is reused from its start afterwards. Even the largest block, 8 channels at 4 bytes,
// is about 2.6 million bytes, so the 32-bit size holds it.
void FlacReader::Deliver() {
    if (blockFill_ != 0 && output_) output_->Write(block_.get(), static_cast<std::uint32_t>(blockFill_));
    blockFill_ = 0;
}

// Gives the scale first and the part done second: a quarter of the declared frames is 4194304 of
// 16777216. Without a declared length the bytes read stand in, and the clamp covers streams that
// run past their claim.
void FlacReader::GetProgress(std::uint32_t progress[2]) {
    progress[0] = kProgressScale;
    double done = 0;
    if (declaredFrames_ != 0) {
        done = static_cast<double>(framesOut_) / static_cast<double>(declaredFrames_);
    } else if (fileSize_ > 0) {
        done = static_cast<double>(bytesRead_) / static_cast<double>(fileSize_);
    }
    progress[1] = static_cast<std::uint32_t>(std::clamp(done, 0.0, 1.0) * kProgressScale);
}

// On entry *bytes is the buffer's room, on return the count read. A cancel aborts without setting
// readFailed_, so it isn't taken for a read error.
FLAC__StreamDecoderReadStatus FlacReader::OnRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                                 void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    if (reader.context_.Cancelled()) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    for (;;) {
        const ssize_t got = ::read(reader.source_->Handle(), buffer, *bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reader.readFailed_ = true;
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = static_cast<std::size_t>(got);
        reader.bytesRead_ += static_cast<std::uint64_t>(got);
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
}

FLAC__StreamDecoderWriteStatus FlacReader::OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const buffer[], void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    const FLAC__FrameHeader& header = frame->header;
    // A frame of another shape than the stream's is damage, not a new format.
    if (header.channels != reader.channels_ || header.bits_per_sample != reader.bits_ ||
        header.sample_rate != reader.rate_) {
        // The frame is dropped and decoding goes on. Append depends on this check, since it
        // indexes the channel arrays and sizes its copy by the stream's channels_ and width_.
        reader.MarkLoss();
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    if (!reader.Append(*frame, buffer)) {
        reader.MarkLoss();
        // The abort makes process_single return false, which ends the decoding.
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacReader::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    // Only the first STREAMINFO counts: width_, shift_ and the block's size are derived from it
    // once and must not change under a running output.
    if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO && !reader.haveInfo_) {
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        reader.haveInfo_ = true;
        reader.rate_ = info.sample_rate;
        reader.channels_ = info.channels;
        reader.bits_ = info.bits_per_sample;
        reader.declaredFrames_ = info.total_samples;
    }
}

void FlacReader::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
    auto& reader = *static_cast<FlacReader*>(self);
    // Before the stream's header, lost sync is the search for it.
    if (reader.haveInfo_) reader.MarkLoss();
}

}  // namespace

// Returns a reader even when code is not kOk; its ProcessNextBlock then returns false at once.
std::unique_ptr<Reader> CreateFlacReader(const std::string& sourcePath, ConversionContext& context,
                                         ConvertError& code) {
    return std::make_unique<FlacReader>(sourcePath, context, code);
}

}  // namespace kestrov
