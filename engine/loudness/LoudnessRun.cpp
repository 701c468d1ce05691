#include "engine/loudness/LoudnessRun.h"

#include <ebur128.h>

#include <charconv>
#include <cmath>

#include "engine/formats/TargetFormats.h"
#include "engine/pipeline/TargetPcm.h"
#include "engine/readers/Readers.h"
#include "engine/run/ConversionContext.h"
#include "engine/run/ConversionHost.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// Locale-free, so that a window's locale never writes "-7,25 dB".
std::string Fixed(double value, int digits) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return std::string(text, result.ptr);
}

std::string GainText(double gainDb) {
    return Fixed(gainDb, 2) + " dB";
}

// Opus's gains: Q7.8 fixed point, as a whole number.
std::string R128Text(double gainDb) {
    const long q78 = std::clamp(std::lround(gainDb * 256.0), -32768L, 32767L);
    return std::to_string(q78);
}

// The gain fields the target of this extension takes; ReplayGain for a name no target writes.
GainTags GainsOf(const std::string& extension) {
    const TargetFormat* target = FindTargetByExtension(extension);
    return target ? target->gains : GainTags::kReplayGain;
}

}  // namespace

TagFieldValues GainFields(const std::string& targetExtension, double trackLufs, double trackPeak) {
    const GainTags gains = GainsOf(targetExtension);
    if (!std::isfinite(trackLufs) || gains == GainTags::kNone) return {};
    if (gains == GainTags::kR128) return {{"R128_TRACK_GAIN", R128Text(kR128ReferenceLufs - trackLufs)}};
    return {{"REPLAYGAIN_TRACK_GAIN", GainText(kReplayGainReferenceLufs - trackLufs)},
            {"REPLAYGAIN_TRACK_PEAK", Fixed(trackPeak, 6)}};
}

void AddAlbumFields(TagFieldValues& fields, const std::string& targetExtension, double albumLufs, double albumPeak) {
    const GainTags gains = GainsOf(targetExtension);
    if (!std::isfinite(albumLufs) || gains == GainTags::kNone) return;
    if (gains == GainTags::kR128) {
        fields.emplace_back("R128_ALBUM_GAIN", R128Text(kR128ReferenceLufs - albumLufs));
        return;
    }
    fields.emplace_back("REPLAYGAIN_ALBUM_GAIN", GainText(kReplayGainReferenceLufs - albumLufs));
    fields.emplace_back("REPLAYGAIN_ALBUM_PEAK", Fixed(albumPeak, 6));
}

std::uint16_t HeardChannels(const ConversionSettings& settings, const WaveFormat* decodedFormat) {
    switch (settings.outputFormat) {
    case kOutputWav: return settings.WaveFormatRecord()->channels;
    case kOutputMp3: return settings.mp3Stereo ? 2 : 1;
    case kOutputWma: return static_cast<std::uint16_t>(settings.wmaChannels);
    default: return decodedFormat ? KeepLayout(decodedFormat).channels : 0;
    }
}

LoudnessMeter* RowLoudness::OpenMeter(const WaveFormat* decodedFormat, const ConversionSettings& settings) {
    if (pass_ != Pass::kMeasure && pass_ != Pass::kScan) return nullptr;
    const std::uint16_t heard = heardAsDecoded_ ? 0 : HeardChannels(settings, decodedFormat);
    meter_ = std::make_unique<LoudnessMeter>(decodedFormat, heard, peak_);
    return meter_->Measuring() ? meter_.get() : nullptr;
}

double RowLoudness::LinearGain() const {
    return pass_ == Pass::kApply ? std::pow(10.0, gainDb_ / 20.0) : 1.0;
}

bool RowLoudness::Measured() const {
    return kept_ || (meter_ && meter_->Measuring());
}

double RowLoudness::Lufs() const {
    if (meter_ && meter_->Measuring()) return meter_->IntegratedLufs();
    return kept_ ? keptLufs_ : std::nan("");
}

const TagFieldValues* RowLoudness::Tags(const std::string& targetExtension) {
    if (pass_ == Pass::kApply) {
        // The output is no longer the source's loudness: what it is now, or nothing.
        tags_.clear();
        if (normalised_ && Measured()) tags_ = GainFields(targetExtension, Lufs() + gainDb_, outputPeak_);
        return &tags_;
    }
    if (pass_ != Pass::kMeasure || !Measured()) return nullptr;
    tags_ = GainFields(targetExtension, meter_->IntegratedLufs(), meter_->Peak());
    return tags_.empty() ? nullptr : &tags_;
}

void LoudnessRun::ExpectAlbums(ConversionHost& host) {
    if (options_.mode != LoudnessMode::kAlbumTags) return;
    std::lock_guard lock(mutex_);
    const int rows = host.RowCount();
    for (int i = 0; i < rows; ++i)
        if (!host.RowRefusal(i).Found()) ++albums_[PathFolder(host.RowSourcePath(i))].expected;
}

void LoudnessRun::BeginRow(RowLoudness& row, ConversionContext& context, const ReaderTable& readers,
                           const std::string& sourcePath, const std::function<bool()>& cancelled) {
    if (options_.mode == LoudnessMode::kNone) return;
    context.loudness = &row;
    if (options_.mode != LoudnessMode::kNormalise) {
        row.pass_ = RowLoudness::Pass::kMeasure;
        return;
    }
    // Decoding twice costs less than holding a float copy of the whole file
    // (a 10-minute stereo file is 200 MB of it) and writes nothing extra.
    // Only the ceiling needs the true peak.
    row.pass_ = RowLoudness::Pass::kScan;
    row.peak_ = PeakKind::kTrue;
    {
        ConversionContext scan(context.settings, context.writers);
        scan.loudness = &row;
        scan.cancelled = cancelled;
        ConvertError code = ConvertError::kOk;
        std::unique_ptr<Reader> reader = CreateReader(readers, sourcePath, scan, code);
        if (reader && code == ConvertError::kOk)
            while (!cancelled() && reader->ProcessNextBlock()) {
            }
        reader.reset();
        if (!scan.failures.Has(RowProblem::kReadFailed) && row.Measured()) {
            row.gainDb_ = NormalisingGainDb(row.meter_->IntegratedLufs(), row.meter_->Peak(), options_.targetLufs);
            row.outputPeak_ = row.meter_->Peak() * std::pow(10.0, row.gainDb_ / 20.0);
            row.normalised_ = true;
        }
    }
    row.pass_ = RowLoudness::Pass::kApply;
}

void LoudnessRun::MeasureCopiedRow(RowLoudness& row, const ConversionContext& context, const ReaderTable& readers,
                                   const std::string& sourcePath, const std::function<bool()>& cancelled) {
    if (row.pass_ != RowLoudness::Pass::kMeasure) return;
    row.pass_ = RowLoudness::Pass::kScan;
    row.heardAsDecoded_ = true;
    {
        ConversionContext scan(context.settings, context.writers);
        scan.loudness = &row;
        scan.cancelled = cancelled;
        ConvertError code = ConvertError::kOk;
        std::unique_ptr<Reader> reader = CreateReader(readers, sourcePath, scan, code);
        if (reader && code == ConvertError::kOk)
            while (!cancelled() && reader->ProcessNextBlock()) {
            }
        reader.reset();
        // A source that fails to read part-way is measured by none of it.
        if (scan.failures.Has(RowProblem::kReadFailed)) row.meter_.reset();
    }
    row.pass_ = RowLoudness::Pass::kMeasure;
}

void LoudnessRun::EndRow(RowLoudness& row, const std::string& sourcePath, const std::string& destinationPath,
                         bool converted, std::vector<RowProblemReport>& problems) {
    if (options_.mode != LoudnessMode::kAlbumTags) return;
    Album done;
    {
        std::lock_guard lock(mutex_);
        const auto found = albums_.find(PathFolder(sourcePath));
        if (found == albums_.end()) return;
        Album& album = found->second;
        ++album.ended;
        // A row too short or too quiet to gate still takes the album's gain.
        if (converted && row.meter_ && row.meter_->Measuring()) {
            row.meter_->KeepOnlyHistogram();
            row.keptLufs_ = row.meter_->IntegratedLufs();
            row.kept_ = true;
            album.members.push_back(Member{sourcePath, destinationPath, std::move(row.meter_)});
        }
        if (album.ended < album.expected) return;
        done = std::move(album);
        albums_.erase(found);
    }
    // The album's rows have all ended: nothing else touches its outputs' tags.
    WriteAlbum(done, problems);
}

// The outputs are in place by now: their tags are written again in place,
// which rewrites tags only, never the audio.
void LoudnessRun::WriteAlbum(const Album& album, std::vector<RowProblemReport>& problems) {
    if (album.members.empty()) return;
    std::vector<ebur128_state*> states;
    double peak = 0;
    for (const Member& member : album.members) {
        if (member.meter->State()) states.push_back(member.meter->State());
        peak = std::max(peak, member.meter->Peak());
    }
    if (states.empty()) return;
    double albumLufs = 0;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &albumLufs) != EBUR128_SUCCESS) return;
    for (const Member& member : album.members) {
        const std::string extension = PathExtension(member.destinationPath);
        TagFieldValues fields = GainFields(extension, member.meter->IntegratedLufs(), member.meter->Peak());
        AddAlbumFields(fields, extension, albumLufs, peak);
        if (!CopyTags(member.sourcePath, member.destinationPath, extension, tags_, &fields))
            problems.emplace_back(RowProblem::kAlbumGainNotWritten, member.sourcePath, member.destinationPath);
    }
}

}  // namespace kestrov
