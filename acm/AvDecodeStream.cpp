/*
 * Feeds coded bytes to a libavcodec decoder and keeps the resulting PCM in held_ until a caller's
 * buffer takes it. Convert tops up held_ either by cutting the input into record blocks or by
 * running it through a parser; both ways meet in DecodePacket, which sends one packet and collects
 * its frames through ReceiveFrames. OpenDecoder must succeed before anything is decoded and is
 * also the restart, clearing held output, partial input and flags. Drain follows the last input
 * and leaves the decoder unable to take more until it is reopened.
 */
#include "acm/AvDecodeStream.h"

#include <algorithm>

namespace kestrov::acm {
namespace {

// Single-sample blocks go to the decoder in packets of this many.
constexpr std::size_t kSamplePacketBlocks = 4096;
// Failed frames in a row after which the decoder's output for a packet is given up.
constexpr int kMostDamagedFrames = 64;
// MPEG data goes to the parser in pieces of at most this many bytes.
constexpr std::size_t kParseChunk = 65536;

// The fewest bytes an MPEG frame of this rate can have (the lowest bitrate),
// so that a size estimate from a byte count is an upper bound.
std::uint64_t SmallestMpegFrame(std::uint32_t rate, std::uint32_t samplesPerFrame) {
    const std::uint64_t lowestBitrate = samplesPerFrame == 1152 ? 32000 : 8000;
    // For 1152 samples at 44100 Hz this is 144 * 32000 / 44100 = 104 bytes. Rounding down errs
    // towards more frames in Size, and the floor of 1 keeps its divisor from being zero.
    return std::max<std::uint64_t>(1, samplesPerFrame / 8 * lowestBitrate / rate);
}

}  // namespace

int AvDecodeStream::Open(const AvDecoding& decoding, const CodecFormat& codec, const WaveFormat* record,
                         const PcmLayout& pcm, std::unique_ptr<Stream>& stream) {
    // A constructor cannot return a result code, so the decoder is opened in a second step, and
    // the caller's pointer is set only once that has worked.
    std::unique_ptr<AvDecodeStream> decoder(new AvDecodeStream(decoding, codec, record, pcm));
    const int result = decoder->OpenDecoder();
    if (result != kAcmOk) return result;
    stream = std::move(decoder);
    return kAcmOk;
}

// The extra bytes are copied out of the record because OpenDecoder reads them again at every
// restart, long after Open has returned.
AvDecodeStream::AvDecodeStream(const AvDecoding& decoding, const CodecFormat& codec, const WaveFormat* record,
                               const PcmLayout& pcm)
    : decoding_(decoding), codec_(codec), pcm_(pcm), recordBlockAlign_(record->blockAlign),
      recordBits_(record->bitsPerSample), extra_(WaveFormatExtra(record), WaveFormatExtra(record) + record->extraSize) {
}

int AvDecodeStream::OpenDecoder() {
    // Dropping all state first lets a used stream restart here; PCM still waiting in held_ is lost
    // with it.
    context_.reset();
    parser_.reset();
    parserContext_.reset();
    held_.Clear();
    partial_.clear();
    parserPending_ = 0;
    used_ = false;
    ended_ = false;

    const AVCodec* decoder = avcodec_find_decoder(decoding_.id);
    if (!decoder) return kAcmNotPossible;
    QuietCodecLog();
    context_.reset(avcodec_alloc_context3(decoder));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!context_ || !frame_ || !packet_) return kAcmError;
    context_->sample_rate = static_cast<int>(codec_.rate);
    av_channel_layout_default(&context_->ch_layout, codec_.channels);
    if (!IsByteStream()) context_->block_align = recordBlockAlign_;
    context_->bits_per_coded_sample = recordBits_;
    if (!extra_.empty()) {
        // libavcodec frees extradata together with the context, so the buffer must come from its
        // own allocator. The zeroed padding covers reads past the end and is not counted in
        // extradata_size.
        context_->extradata = static_cast<std::uint8_t*>(av_mallocz(extra_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context_->extradata) return kAcmError;
        std::copy(extra_.begin(), extra_.end(), context_->extradata);
        context_->extradata_size = static_cast<int>(extra_.size());
    }
    if (avcodec_open2(context_.get(), decoder, nullptr) < 0) return kAcmNotPossible;
    if (IsByteStream()) {
        parser_.reset(av_parser_init(decoder->id));
        parserContext_.reset(avcodec_alloc_context3(nullptr));
        if (!parser_ || !parserContext_) return kAcmNotPossible;
    }
    return kAcmOk;
}

int AvDecodeStream::Size(std::uint32_t bytes, SizeOf direction, std::uint32_t& size) const {
    const std::uint64_t frameBytes = pcm_.blockAlign;
    const std::uint64_t perBlock = codec_.samplesPerBlock;
    if (direction == SizeOf::Source) {
        std::uint64_t frames = 0;
        if (IsByteStream()) {
            const std::uint64_t available = parserPending_ + bytes;
            // With 104-byte frames, 1000 new bytes and an empty parser give 9 + 2 = 11 frames, or
            // 12672 samples per channel. The two spare frames keep the estimate above zero even
            // for no input.
            frames = (available / SmallestMpegFrame(codec_.rate, codec_.samplesPerBlock) + 2) * perBlock;
        } else {
            const std::uint64_t available = partial_.size() + std::uint64_t{bytes};
            // A started block counts as whole: with blocks of 1024 bytes, 300 held and 2000 new
            // bytes make 2300, which is 3 blocks.
            frames = (available + codec_.blockAlign - 1) / codec_.blockAlign * perBlock;
        }
        return StoreSize(frames * frameBytes + held_.Size(), size);
    }
    // Whole blocks whose output fits `bytes`, at least one.
    const std::uint64_t blocks = std::max<std::uint64_t>(1, bytes / frameBytes / perBlock);
    if (IsByteStream()) {
        // Without a bitrate assume the highest, so that the output stays within `bytes`.
        const std::uint64_t bitrate = codec_.bitrate != 0 ? codec_.bitrate : (perBlock == 1152 ? 320000 : 160000);
        // At 44100 Hz, 128000 bit/s and 4-byte PCM frames, a destination of 10000 bytes holds 2500
        // frames, so 2 MPEG frames: 2304 * 128000 / 8 / 44100 = 835 source bytes.
        return StoreSize(std::max<std::uint64_t>(1, blocks * perBlock * bitrate / 8 / codec_.rate), size);
    }
    return StoreSize(blocks * codec_.blockAlign, size);
}

// Input is taken only while held_ has less than the destination can hold; then the destination is
// filled from held_. When decoding fails, the source count is already set but no output is handed
// over, and what was decoded stays in held_.
int AvDecodeStream::Convert(StreamHeader& header, std::uint32_t flags) {
    header.sourceLengthUsed = 0;
    header.destinationLengthUsed = 0;
    if ((flags & kAcmConvertStart) && used_) {
        const int result = OpenDecoder();
        if (result != kAcmOk) return kAcmError;
    }
    // A drained decoder accepts no more packets, so new input needs a reopened one. An End call
    // without input does not come here and goes on emptying held_.
    if (ended_ && header.sourceLength > 0) {
        const int result = OpenDecoder();
        if (result != kAcmOk) return kAcmError;
    }
    // Set after both restarts, because OpenDecoder clears it.
    used_ = true;
    const bool end = (flags & kAcmConvertEnd) != 0;
    if (held_.Size() < header.destinationLength) {
        const std::uint8_t* p = header.source;
        std::size_t left = header.source ? header.sourceLength : 0;
        int result = kAcmOk;
        if (IsByteStream()) {
            result = DecodeByteStream(p, left);
            header.sourceLengthUsed = static_cast<std::uint32_t>(left);
        } else {
            const std::size_t block = codec_.blockAlign;
            std::size_t used = 0;
            // Finish the block begun by an earlier call before looking at whole ones. With
            // 1024-byte blocks, 300 bytes held and 2500 given, 724 complete the first block, 1024
            // are decoded straight from the source and 752 remain.
            if (!partial_.empty() && left > 0) {
                const std::size_t take = std::min(left, block - partial_.size());
                partial_.insert(partial_.end(), p, p + take);
                p += take;
                left -= take;
                used += take;
                if (partial_.size() == block) {
                    result = DecodeWholeBlocks(partial_.data(), block);
                    partial_.clear();
                }
            }
            const std::size_t whole = left / block * block;
            if (result == kAcmOk && whole > 0) result = DecodeWholeBlocks(p, whole);
            p += whole;
            left -= whole;
            used += whole;
            // An End call keeps the remainder even when block alignment is asked for, since Drain
            // still decodes it. In the example above 2500 bytes are used, or 1748 when the
            // remainder is left to the caller.
            if (left > 0 && (!(flags & kAcmConvertBlockAlign) || end)) {
                partial_.insert(partial_.end(), p, p + left);
                used += left;
            }
            header.sourceLengthUsed = static_cast<std::uint32_t>(used);
        }
        // Drained once per opening. An End call that finds held_ already full enough skips this
        // whole branch, so draining waits for a later End call; that is why the caller has to
        // repeat them.
        if (result == kAcmOk && end && !ended_) result = Drain();
        if (result != kAcmOk) return result;
    }
    header.destinationLengthUsed = static_cast<std::uint32_t>(held_.Take(header.destination, header.destinationLength));
    return kAcmOk;
}

int AvDecodeStream::DecodeWholeBlocks(const std::uint8_t* data, std::size_t length) {
    // Single-sample blocks go many at once; the others one block a packet.
    const std::size_t packet =
        decoding_.unit == CodedUnit::Sample ? kSamplePacketBlocks * codec_.blockAlign : codec_.blockAlign;
    // For blocks of 2 bytes in sample mode a packet is 8192 bytes, so 20000 bytes go out as 8192,
    // 8192 and 3616.
    for (std::size_t at = 0; at < length; at += packet) {
        const int result = DecodePacket(data + at, std::min(packet, length - at));
        if (result != kAcmOk) return result;
    }
    return kAcmOk;
}

int AvDecodeStream::DecodeByteStream(const std::uint8_t* data, std::size_t length) {
    // Runs one parser step: 1 when a frame was cut and decoded, 0 when the parser wants more data,
    // -1 on failure. The frame is decoded at once because its bytes are only good until the next
    // parser call.
    auto parse = [this](const std::uint8_t* in, int size, int& consumed) {
        std::uint8_t* frameData = nullptr;
        int frameSize = 0;
        consumed = av_parser_parse2(parser_.get(), parserContext_.get(), &frameData, &frameSize, in, size,
                                    AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (consumed < 0) return -1;
        parserPending_ += static_cast<std::uint64_t>(consumed);
        if (frameSize <= 0) return 0;
        // Bytes that leave as a frame are no longer pending. The subtraction is capped because the
        // counter is unsigned and would wrap below zero.
        parserPending_ -= std::min<std::uint64_t>(parserPending_, static_cast<std::uint64_t>(frameSize));
        return DecodePacket(frameData, static_cast<std::size_t>(frameSize)) == kAcmOk ? 1 : -1;
    };
    if (!data) {
        // A null input makes the parser give out the frames it holds.
        int consumed = 0;
        for (;;) {
            const int result = parse(nullptr, 0, consumed);
            if (result < 0) return kAcmError;
            if (result == 0) return kAcmOk;
        }
    }
    // The parser reads a little past the end of its input: it gets a padded copy.
    while (length > 0) {
        const std::size_t chunk = std::min(length, kParseChunk);
        parseBuffer_.assign(chunk + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::copy(data, data + chunk, parseBuffer_.begin());
        std::size_t at = 0;
        while (at < chunk) {
            int consumed = 0;
            const int result = parse(parseBuffer_.data() + at, static_cast<int>(chunk - at), consumed);
            if (result < 0) return kAcmError;
            // No bytes consumed and no frame means no progress, and going on would loop forever. A
            // frame without consumed bytes is progress, so that case continues.
            if (consumed == 0 && result == 0) break;
            at += static_cast<std::size_t>(consumed);
        }
        data += chunk;
        length -= chunk;
    }
    return kAcmOk;
}

int AvDecodeStream::DecodePacket(const std::uint8_t* data, std::size_t length) {
    packet_->data = const_cast<std::uint8_t*>(data);
    packet_->size = static_cast<int>(length);
    const int sent = avcodec_send_packet(context_.get(), packet_.get());
    // The packet only borrows the caller's bytes; clearing it keeps no pointer to them after this
    // call.
    packet_->data = nullptr;
    packet_->size = 0;
    // A damaged block is skipped, as players do, whatever error the decoder
    // gives for it; the stream goes on. Only running out of memory ends it.
    if (sent == AVERROR(ENOMEM)) return kAcmError;
    // Emptying the decoder after each packet is what leaves it ready to accept the next one.
    return ReceiveFrames();
}

int AvDecodeStream::ReceiveFrames() {
    // Counts the failures of this whole call; a good frame in between does not set it back.
    int damaged = 0;
    for (;;) {
        const int received = avcodec_receive_frame(context_.get(), frame_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return kAcmOk;
        if (received == AVERROR(ENOMEM)) return kAcmError;
        if (received < 0) {
            // A damaged frame; a decoder that only fails gives up this packet.
            if (++damaged >= kMostDamagedFrames) return kAcmOk;
            continue;
        }
        const bool appended = AppendFrameAsPcm(*frame_, pcm_, held_);
        // Released before the check, so the frame is let go on failure too.
        av_frame_unref(frame_.get());
        if (!appended) return kAcmError;
    }
}

int AvDecodeStream::Drain() {
    // Set before the work, so that a failed drain is not tried again by the next End call.
    ended_ = true;
    if (IsByteStream()) {
        const int result = DecodeByteStream(nullptr, 0);
        if (result != kAcmOk) return result;
    } else if (!partial_.empty()) {
        // A short last block decodes as far as its bytes go; padding keeps the
        // decoder's reads inside the buffer.
        const std::size_t length = partial_.size();
        partial_.resize(length + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const int result = DecodePacket(partial_.data(), length);
        partial_.clear();
        if (result != kAcmOk) return result;
    }
    // A null packet switches the decoder to draining, so it must come after the parser's last
    // frames or the partial block. AVERROR_EOF only says that draining had already begun.
    const int sent = avcodec_send_packet(context_.get(), nullptr);
    if (sent < 0 && sent != AVERROR_EOF) return kAcmError;
    return ReceiveFrames();
}

}  // namespace kestrov::acm
