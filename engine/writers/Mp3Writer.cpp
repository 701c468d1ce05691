/*
 * Encodes PCM blocks to an MP3 file through function pointers bound at run time. The constructor
 * builds the chain in order (library, file, stream, chunker, output buffer, converter) and clears
 * opened at the first step that fails, leaving the later members null, which Write and Finish
 * check. A block passes through the converter, then the chunker, then the encoder, and the result
 * through the one outputBuffer_ to the file. Encoder failures are kept in encoderFailed_ and file
 * failures in the shared context; Finish combines both.
 */
#include "engine/writers/Mp3Writer.h"

#include <algorithm>

namespace kestrov {

Mp3Writer::Mp3Writer(ConversionContext& context, const WaveFormat* inputFormat, bool& opened, BladeEncBinding& binding)
    : context_(context) {
    opened = true;
    // Bound before the file is created, so a library that cannot be loaded leaves no empty output.
    encoder_ = binding.Bind();
    if (encoder_ == nullptr) {
        opened = false;
        return;
    }

    file_ = std::make_unique<SFile>(context.outputPath, SFile::kWrite, SFile::kCreateAlways, false);
    if (!file_->IsOpen()) {
        file_.reset();
        opened = false;
        return;
    }

    // The settings are read once per file, here.
    const ConversionSettings& settings = context.settings;
    const BE_CONFIG_VBR config = EncoderRecord(settings);
    // Only the first part's address is passed, but config is the whole record, because the VBR
    // fields lie behind that part.
    if (encoder_->initStream(&config.mp3, &samplesPerChunk_, &outputBufferSize_, &stream_) != BE_ERR_SUCCESSFUL) {
        opened = false;
        return;  // the file stays, empty, and is closed by the destructor
    }
    // Set before the sizes are checked, so the destructor still closes a stream whose sizes are
    // refused.
    streamOpen_ = true;
    if (samplesPerChunk_ == 0 || outputBufferSize_ == 0) {
        opened = false;
        return;
    }

    // The library counts 16-bit samples over all channels, the chunker bytes: 2304 samples make
    // blocks of 4608 bytes.
    chunker_ = std::make_unique<Rechunker>(samplesPerChunk_ * 2, true);
    outputBuffer_ = std::make_unique<std::uint8_t[]>(outputBufferSize_);

    const WaveFormat target = EncoderInputFormat(settings);
    frameBytes_ = target.blockAlign;
    bool failed = false;
    converter_ = std::make_unique<FormatConverter>(inputFormat, &target, failed);
    if (failed) {
        converter_.reset();
        opened = false;
    }
}

Mp3Writer::~Mp3Writer() {
    // A stream its Finish never reached is released unfinished.
    if (streamOpen_) encoder_->closeStream(stream_);
}

BE_CONFIG Mp3Writer::EncoderConfig(const ConversionSettings& settings) {
    BE_CONFIG config{};
    config.configKind = BE_CONFIG_MP3;
    config.sampleRate = settings.mp3SampleRate;
    config.mode = static_cast<std::uint8_t>(settings.mp3Stereo ? BE_MP3_MODE_STEREO : BE_MP3_MODE_MONO);
    config.bitrate = static_cast<std::uint16_t>(settings.mp3Bitrate & 0xFFFFu);
    config.privateBit = 0;
    config.crc = 0;
    config.copyright = 0;
    config.original = 0;
    return config;
}

BE_CONFIG_VBR Mp3Writer::EncoderRecord(const ConversionSettings& settings) {
    BE_CONFIG_VBR record{};
    record.mp3 = EncoderConfig(settings);
    if (settings.mp3Mode == kMp3Constant) return record;
    record.mp3.configKind = BE_CONFIG_MP3_VBR;
    record.mp3.bitrate = 0;
    // Values out of the record's range are passed on, for the library to refuse.
    switch (settings.mp3Mode) {
    case kMp3Variable:
        record.vbrMode = BE_MP3_VBR_QUALITY;
        // Capped, not just cast: 256 becomes 255, where a bare cast would wrap it to 0, a
        // different quality.
        record.vbrQuality = static_cast<std::uint8_t>(std::min<std::uint32_t>(settings.mp3VbrQuality, 0xFF));
        break;
    case kMp3Average:
        record.vbrMode = BE_MP3_VBR_AVERAGE;
        record.meanBitrate = static_cast<std::uint16_t>(std::min<std::uint32_t>(settings.mp3AbrBitrate, 0xFFFF));
        break;
    default: record.vbrMode = 0xFF;
    }
    return record;
}

WaveFormat Mp3Writer::EncoderInputFormat(const ConversionSettings& settings) {
    // At the rate the encoder is configured with, so that it never sees PCM at another rate.
    return MakePcmFormat(settings.mp3SampleRate, settings.mp3Stereo ? 2 : 1, 16);
}

bool Mp3Writer::Write(const std::uint8_t* data, std::uint32_t length) {
    if (!converter_ || !chunker_ || !file_) return false;
    std::uint32_t pcmLength = length;
    // A null result means data itself goes to the encoder, which is why pcmLength starts as
    // length.
    const auto converted = converter_->Convert(data, length, pcmLength);
    return EncodeChunks(converted ? converted.get() : data, pcmLength);
}

bool Mp3Writer::EncodeChunks(const std::uint8_t* pcm, std::uint32_t length) {
    chunker_->SetInput(pcm, length);
    std::uint32_t n = 0;
    while (const std::uint8_t* chunk = chunker_->NextBlock(n)) {
        if (n == 0) break;
        // The rest of this block is dropped; the next SetInput starts afresh.
        if (!EncodeChunk(chunk, n)) return false;
    }
    return true;
}

bool Mp3Writer::EncodeChunk(const std::uint8_t* chunk, std::uint32_t length) {
    std::uint32_t count = 0;
    if (encoder_->encodeChunk(stream_, length / 2, chunk, outputBuffer_.get(), &count) != BE_ERR_SUCCESSFUL) {
        encoderFailed_ = true;  // the file misses that audio
        return false;
    }
    // A count of 0 is normal while the encoder is still gathering input, and Append then writes
    // nothing.
    Append(outputBuffer_.get(), std::min(count, outputBufferSize_));
    return true;  // a failed write is reported through kWriteFailed; encoding goes on
}

void Mp3Writer::Append(const std::uint8_t* data, std::uint32_t length) {
    if (length != 0 && !file_->Write(data, length, kSeekCurrent))
        context_.failures.RaiseWriteFailure(file_->WriteError());
}

bool Mp3Writer::Finish() {
    // False after a failed open or an earlier Finish; then an open stream is only closed, and the
    // result is false.
    const bool complete = converter_ && chunker_ && file_ && outputBuffer_;
    bool ok = complete;
    if (complete) {
        std::uint32_t length = 0;
        const auto tail = converter_->Finish(length);
        // The converter's tail goes through the chunker before TakeHeld, so that it follows the
        // samples already held there.
        if (tail && length && !EncodeChunks(tail.get(), length)) ok = false;
        // The last, shorter chunk, in whole frames.
        std::uint32_t held = 0;
        const std::uint8_t* last = chunker_->TakeHeld(held);
        // With 4-byte stereo frames, 1002 held bytes are cut to 1000.
        held -= held % frameBytes_;
        if (last && held && !EncodeChunk(last, held)) ok = false;
    }
    converter_.reset();

    if (streamOpen_) {
        if (complete) {
            std::uint32_t count = 0;
            if (encoder_->deinitStream(stream_, outputBuffer_.get(), &count) != BE_ERR_SUCCESSFUL) ok = false;
            Append(outputBuffer_.get(), std::min(count, outputBufferSize_));

            // The tag replaces the placeholder frame the stream began with.
            std::uint32_t tagBytes = 0;
            // Asked for after the flush, when the totals are final, and before closeStream ends
            // the handle. A library without this entry point, or one that returns no usable tag,
            // leaves the placeholder and does not fail the file.
            if (encoder_->getInfoTag &&
                encoder_->getInfoTag(stream_, outputBuffer_.get(), outputBufferSize_, &tagBytes) == BE_ERR_SUCCESSFUL &&
                tagBytes != 0 && tagBytes <= outputBufferSize_ &&
                !file_->Write(outputBuffer_.get(), tagBytes, kSeekStart))
                context_.failures.RaiseWriteFailure(file_->WriteError());
        }
        encoder_->closeStream(stream_);
        // Cleared so that the destructor does not close the stream again.
        streamOpen_ = false;
        stream_ = 0;
    }
    file_.reset();
    chunker_.reset();
    outputBuffer_.reset();
    return ok && !encoderFailed_ && !context_.failures.Has(RowProblem::kWriteFailed);
}

// The writer is returned even when it could not open; opened alone tells the caller.
std::unique_ptr<Writer> CreateMp3Writer(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<Mp3Writer>(context, inputFormat, opened);
}

}  // namespace kestrov
