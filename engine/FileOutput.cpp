/*
 * Picks a writer by the target format's number and passes decoded blocks on to it. The constructor
 * searches the table in the context, so the choice rests on whichever table the context carries. A
 * factory can report failure through opened and still return its writer, which is then kept and
 * still receives blocks.
 */
#include "engine/FileOutput.h"

#include "engine/Codecs.h"

namespace kestrov {

const WriterEntry* WriterTable::Find(std::uint8_t outputFormat) const {
    // The first match wins, and an entry without a factory counts as absent.
    for (const WriterEntry& entry : entries)
        if (entry.outputFormat == outputFormat && entry.create) return &entry;
    return nullptr;
}

const WriterTable& DefaultWriterTable() {
    static const WriterTable table{{
        {kOutputWav, CreateWaveWriter},
        {kOutputMp3, CreateMp3Writer},
        {kOutputWma, CreateWmaWriter},
    }};
    return table;
}

CLFILEOUT::CLFILEOUT(ConversionContext& context, const WaveFormat* decodedFormat,
                     std::uint8_t& opened) {
    opened = 0;
    if (const WriterEntry* entry = context.writers.Find(context.settings.outputFormat))
        writer_ = entry->create(context, decodedFormat, opened);
    // With no writer, opened has to read 0 whatever the factory left in it.
    if (!writer_) opened = 0;
}

void CLFILEOUT::Write(const std::uint8_t* data, std::uint32_t length, bool /*isLast*/) {
    if (writer_) writer_->Write(data, length);
}

std::unique_ptr<CLFILEOUT> CreateOutputStage(ConversionContext& context,
                                             const WaveFormat* decodedFormat, std::uint8_t& opened) {
    return std::make_unique<CLFILEOUT>(context, decodedFormat, opened);
}

}  // namespace kestrov
