/*
 * Takes decoded PCM blocks from a reader, feeds them to the row's loudness meter if there is one,
 * and passes them, scaled when a gain applies, to the writer for the target format. A measuring
 * pass has no writer. Write and Finish share one lock, and the first Finish settles the result
 * that later calls return.
 */
#include "engine/pipeline/OutputStage.h"

#include "engine/formats/TargetFormats.h"
#include "engine/loudness/LoudnessRun.h"

namespace kestrov {

const WriterEntry* WriterTable::Find(std::uint8_t outputFormat) const {
    for (const WriterEntry& entry : entries)
        if (entry.outputFormat == outputFormat && entry.create) return &entry;
    return nullptr;
}

const WriterTable& DefaultWriterTable() {
    static const WriterTable table = [] {
        WriterTable writers;
        for (const TargetFormat& target : TargetFormats()) writers.entries.push_back({target.id, target.create});
        return writers;
    }();
    return table;
}

OutputStage::OutputStage(ConversionContext& context, const WaveFormat* decodedFormat, bool& opened)
    : context_(context) {
    opened = false;
    if (RowLoudness* loudness = context.loudness) {
        meter_ = loudness->OpenMeter(decodedFormat, context.settings);
        scanOnly_ = loudness->ScanOnly();
        if (const double gain = loudness->LinearGain(); gain != 1.0) {
            gain_ = std::make_unique<PcmGain>(decodedFormat, gain);
            // Without an active gain, Write hands the blocks on unscaled.
            if (!gain_->Active()) gain_.reset();
        }
    }
    if (scanOnly_) {
        opened = true;
    } else if (const WriterEntry* entry = context.writers.Find(context.settings.outputFormat)) {
        writer_ = entry->create(context, decodedFormat, opened);
    }
    // Covers a format without a usable table entry and a create function that raised opened but
    // returned no writer.
    if (!writer_ && !scanOnly_) opened = false;
    context.outputStage = this;
}

OutputStage::~OutputStage() {
    // Finish returns its stored result if the run already called it, so an earlier failure is
    // raised here as well.
    if (!Finish()) context_.failures.Raise(RowProblem::kWriteFailed);
    // Another stage may have registered itself since; its pointer must stay.
    if (context_.outputStage == this) context_.outputStage = nullptr;
}

void OutputStage::Write(const std::uint8_t* data, std::uint32_t length) {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    // The meter hears the block before the gain is applied.
    if (meter_) meter_->Add(data, length);
    if (!writer_) return;
    if (length != 0) audioCame_ = true;
    if (gain_) {
        const std::vector<std::uint8_t>& scaled = gain_->Apply(data, length);
        if (!scaled.empty()) writer_->Write(scaled.data(), static_cast<std::uint32_t>(scaled.size()));
        return;
    }
    writer_->Write(data, length);
}

bool OutputStage::Finish() {
    std::lock_guard lock(mutex_);
    if (finished_) return finishResult_;
    finished_ = true;
    // Blocks of length 0 do not count as audio.
    if (writer_ && !audioCame_) {
        context_.failures.Raise(RowProblem::kNoAudio);
        finishResult_ = false;
        if (meter_) meter_->Close();
        return finishResult_;
    }
    // What the gain still holds has to go out before the writer's Finish completes the file.
    if (writer_ && gain_ && !gain_->Rest().empty())
        writer_->Write(gain_->Rest().data(), static_cast<std::uint32_t>(gain_->Rest().size()));
    finishResult_ = !writer_ || writer_->Finish();
    if (meter_) meter_->Close();
    return finishResult_;
}

std::unique_ptr<OutputStage> CreateOutputStage(ConversionContext& context, const WaveFormat* decodedFormat,
                                               bool& opened) {
    return std::make_unique<OutputStage>(context, decodedFormat, opened);
}

}  // namespace kestrov
