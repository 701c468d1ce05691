/*
 * Decodes with libxaudio and pushes PCM to an output stage, one block per call. The constructor
 * decodes the first block before there is an output, since the output's format comes from that
 * PCM; later blocks come from ProcessNextBlock through FillBlock, which fills the shared buffer
 * and passes it to Send. When the layout changes, FillBlock ends the block early and leaves the
 * new bytes in the buffer, and its next call sets up a converter for them. Once endReached_ is
 * set, nothing more is decoded.
 */
#include "engine/readers/Mp3Reader.h"

#include <cstring>
#include <new>

namespace kestrov {

// stereo is 0 or 1, so adding 1 gives the channel count; 2 bytes per sample become 16 bits.
WaveFormat Mp3Reader::PcmShape::Format() const {
    return MakePcmFormat(sampleRate, static_cast<std::uint16_t>(stereo + 1),
                         static_cast<std::uint16_t>(bytesPerSample * 8));
}

Mp3Reader::Mp3Reader(const std::string& sourcePath, ConversionContext& context, ConvertError& error,
                     XaudioBinding& binding)
    : context_(context) {
    error = ConvertError::kOk;
    api_ = binding.Bind();
    if (api_ == nullptr) {
        error = ConvertError::kCodecUnavailable;
        return;
    }
    if (api_->decoderNew(&decoder_) != XA_SUCCESS || decoder_ == nullptr) {
        // The destructor deletes any decoder that is not null, so a failed creation must leave
        // null here.
        decoder_ = nullptr;
        error = ConvertError::kCodecUnavailable;
        return;
    }
    XA_InputModule module{};
    api_->fileInputModuleRegister(&module);
    api_->decoderInputModuleRegister(decoder_, &module);
    if (api_->decoderInputNew(decoder_, sourcePath.c_str(), XA_INPUT_MODULE_AUTOSELECT) != XA_SUCCESS ||
        api_->decoderInputOpen(decoder_) != XA_SUCCESS) {
        error = ConvertError::kReadFailed;
        return;
    }
    inputOpen_ = true;
    bufferSize_ = kBufferSize;
    buffer_.reset(new (std::nothrow) std::uint8_t[bufferSize_]);
    if (!buffer_) {
        error = ConvertError::kNoMemory;
        return;
    }

    // The PCM format is known once the first block is decoded.
    FillBlock(false);
    // If no PCM came at all, the output still opens, with whatever the decoder reports or
    // PcmShape's defaults.
    outputShape_ = haveStretch_ ? stretchShape_ : ReportedShape();
    const WaveFormat decoded = outputShape_.Format();
    bool opened = false;
    output_ = CreateOutputStage(context_, &decoded, opened);
    if (!opened) {
        error = ConvertError::kOutputFailed;
        return;
    }
    if (blockBytes_ != 0) Send(buffer_.get(), blockBytes_, endReached_);
}

Mp3Reader::~Mp3Reader() {
    // The output goes first so that it is finished before the rest is torn down; the input must be
    // closed while its decoder still exists.
    output_.reset();
    converter_.reset();
    buffer_.reset();
    if (inputOpen_) {
        api_->decoderInputClose(decoder_);
        inputOpen_ = false;
    }
    if (decoder_ != nullptr) api_->decoderDelete(decoder_);
}

bool Mp3Reader::ProcessNextBlock() {
    if (!output_ || decoder_ == nullptr) return false;
    if (!endReached_) FillBlock(true);
    // The call that reaches the end has already sent its block, so false means nothing is left to
    // fetch.
    return !endReached_;
}

// Total first, then position, both as they stood when the last FillBlock ended.
void Mp3Reader::GetProgress(std::uint32_t progress[2]) {
    progress[0] = progressTotal_;
    progress[1] = progressDone_;
}

// Zero fields keep PcmShape's defaults and any nonzero stereo becomes 1, so shapes can be compared
// field by field.
Mp3Reader::PcmShape Mp3Reader::ReportedShape() const {
    const XA_OutputBufferInfo& out = *decoder_->output_buffer;
    PcmShape shape;
    if (out.bytes_per_sample != 0) shape.bytesPerSample = out.bytes_per_sample;
    shape.stereo = out.stereo != 0 ? 1 : 0;
    if (out.sample_rate != 0) shape.sampleRate = out.sample_rate;
    return shape;
}

void Mp3Reader::FillBlock(bool send) {
    if (!endReached_) {
        // 524288 * 8 / 10 is 419430. Decoding goes on only at or below that, so each call has at
        // least 104858 bytes of room.
        const std::uint32_t limit = bufferSize_ * 8 / 10;
        std::uint32_t collected = 0;
        if (carriedBytes_ != 0) {
            if (StartStretch(carriedShape_)) {
                // The areas may overlap, hence memmove. With 300000 old bytes and 4608 new ones,
                // the 4608 move from offset 300000 to 0 and count as collected.
                std::memmove(buffer_.get(), buffer_.get() + carriedOffset_, carriedBytes_);
                collected = carriedBytes_;
            }
            carriedBytes_ = 0;
        }
        std::uint32_t stalled = 0;
        std::uint32_t farthest = decoder_->input->position;
        while (!endReached_) {
            // A long stretch that decodes to nothing (a large damaged file) stays cancellable.
            if (context_.Cancelled()) {
                endReached_ = true;
                break;
            }
            const int result = api_->decoderDecode(decoder_, buffer_.get() + collected);
            if (result == XA_ERROR_INPUT_EOF) {
                endReached_ = true;
                break;
            }
            // Any error other than end of input counts as no PCM, and so towards the stall limit.
            const std::uint32_t produced = result == XA_SUCCESS ? decoder_->output_buffer->size : 0;
            const std::uint32_t at = decoder_->input->position;
            if (produced == 0) {
                // Damaged frames are skipped for as long as the decoder gets further.
                if (at > farthest) {
                    farthest = at;
                    stalled = 0;
                } else if (++stalled >= kMostStalledCalls) {
                    endReached_ = true;
                }
                continue;
            }
            stalled = 0;
            if (at > farthest) farthest = at;
            const PcmShape shape = ReportedShape();
            if (!haveStretch_) {
                stretchShape_ = shape;
                haveStretch_ = true;
            } else if (shape != stretchShape_) {
                // These bytes are of another layout: they start the next block.
                carriedOffset_ = collected;
                carriedBytes_ = produced;
                carriedShape_ = shape;
                // endReached_ stays false, so the caller comes back and the carried bytes are not
                // lost.
                break;
            }
            collected += produced;
            if (collected > limit) break;
        }
        blockBytes_ = collected;
        if (send) Send(buffer_.get(), blockBytes_, endReached_);
    }
    progressTotal_ = decoder_->input->range;
    progressDone_ = decoder_->input->position;
}

void Mp3Reader::Send(const std::uint8_t* data, std::uint32_t length, bool isLast) {
    if (!converter_) {
        output_->Write(data, length);
        return;
    }
    std::uint32_t convertedLength = 0;
    std::unique_ptr<std::uint8_t[]> converted;
    if (length != 0) converted = converter_->Convert(data, length, convertedLength);
    const std::uint8_t* block = converted ? converted.get() : data;
    if (!isLast) {
        if (convertedLength != 0) output_->Write(block, convertedLength);
        return;
    }
    // The converter holds the last bytes until it is drained.
    std::uint32_t tailLength = 0;
    // Draining comes after the last Convert, and its tail is written after that block to keep the
    // samples in order.
    const std::unique_ptr<std::uint8_t[]> tail = converter_->Finish(tailLength);
    if (tailLength == 0) {
        output_->Write(block, convertedLength);
        return;
    }
    if (convertedLength != 0) output_->Write(block, convertedLength);
    output_->Write(tail.get(), tailLength);
}

bool Mp3Reader::StartStretch(const PcmShape& shape) {
    // The old converter's held bytes belong before the new stretch, so they are drained and
    // written before it is replaced.
    if (converter_) {
        std::uint32_t tailLength = 0;
        const std::unique_ptr<std::uint8_t[]> tail = converter_->Finish(tailLength);
        if (tailLength != 0) output_->Write(tail.get(), tailLength);
        converter_.reset();
    }
    stretchShape_ = shape;
    // With no converter, Send writes straight through: 44100 Hz output followed by a 48000 Hz
    // stretch converts, and a return to 44100 Hz stops converting.
    if (shape == outputShape_) return true;
    const WaveFormat from = shape.Format();
    const WaveFormat to = outputShape_.Format();
    bool failed = false;
    converter_ = std::make_unique<FormatConverter>(&from, &to, failed);
    if (failed) {
        converter_.reset();
        endReached_ = true;  // the rest cannot be made to match: the file ends here
        return false;
    }
    return true;
}

// The reader is returned even when code reports a failure; its destructor then releases whatever
// was acquired.
std::unique_ptr<Reader> CreateMp3Reader(const std::string& sourcePath, ConversionContext& context, ConvertError& code) {
    return std::make_unique<Mp3Reader>(sourcePath, context, code);
}

}  // namespace kestrov
