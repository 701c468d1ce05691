/*
 * Passes decoded audio to the writer that the context's table holds for the chosen output format,
 * and records the outcome in the context. Write forwards blocks until Finish completes the writer;
 * the destructor runs Finish too, so a stage dropped early is still completed. One mutex covers
 * both calls, so a block from another thread either reaches the writer before it finishes or is
 * dropped.
 */
#include "engine/OutputStage.h"

#include "engine/Codecs.h"

namespace kestrov {

const WriterEntry* WriterTable::Find(std::uint8_t outputFormat) const {
    for (const WriterEntry& entry : entries)
        if (entry.outputFormat == outputFormat && entry.create) return &entry;
    return nullptr;
}

const WriterTable& DefaultWriterTable() {
    static const WriterTable table{{
        {kOutputWav, CreateWaveWriter},
        {kOutputMp3, CreateMp3Writer},
        {kOutputWma, CreateWmaWriter},
        {kOutputFlac, CreateFlacWriter},
        {kOutputVorbis, CreateVorbisWriter},
        {kOutputOpus, CreateOpusWriter},
        {kOutputAac, CreateAacWriter},
    }};
    return table;
}

OutputStage::OutputStage(ConversionContext& context, const WaveFormat* decodedFormat,
                         bool& opened)
    : context_(context) {
    opened = false;
    if (const WriterEntry* entry = context.writers.Find(context.settings.outputFormat))
        writer_ = entry->create(context, decodedFormat, opened);
    if (!writer_) opened = false;
    context.outputStage = this;
}

OutputStage::~OutputStage() {
    if (!Finish()) context_.writeFailed = true;
    // A newer stage may have registered itself meanwhile; its pointer must survive.
    if (context_.outputStage == this) context_.outputStage = nullptr;
}

void OutputStage::Write(const std::uint8_t* data, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    if (!writer_ || finished_) return;
    if (length != 0) audioCame_ = true;
    writer_->Write(data, length);
}

bool OutputStage::Finish() {
    std::lock_guard lock(mutex_);
    if (finished_) return finishResult_;
    finished_ = true;
    // A writer that got no bytes is not finished; the failure is kept as the result, so the
    // destructor sets writeFailed as well.
    if (writer_ && !audioCame_) {
        context_.noAudio = true;
        finishResult_ = false;
        return finishResult_;
    }
    finishResult_ = !writer_ || writer_->Finish();
    return finishResult_;
}

std::unique_ptr<OutputStage> CreateOutputStage(ConversionContext& context,
                                               const WaveFormat* decodedFormat, bool& opened) {
    return std::make_unique<OutputStage>(context, decodedFormat, opened);
}

}  // namespace kestrov
