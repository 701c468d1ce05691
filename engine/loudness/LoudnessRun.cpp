#include "engine/loudness/LoudnessRun.h"

#include <ebur128.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/formats/TargetFormats.h"
#include "engine/pipeline/TargetPcm.h"
#include "engine/readers/Readers.h"
#include "engine/run/ConversionContext.h"
#include "engine/run/ConversionHost.h"
#include "engine/run/OutputRecord.h"
#include "support/FileReplace.h"
#include "support/Paths.h"
#include "support/SFile.h"
#include "support/SFind.h"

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
    if (decodedFormat == nullptr) return 0;
    switch (settings.outputFormat) {
    case kOutputWav: return settings.WaveFormatRecord()->channels;
    case kOutputMp3: return settings.mp3Stereo ? 2 : 1;
    case kOutputWma: return static_cast<std::uint16_t>(settings.wmaChannels);
    case kOutputFlac: return PlanChannels(decodedFormat, FlacChannels()).channels;
    case kOutputVorbis:
    case kOutputOpus: return PlanChannels(decodedFormat, OggChannels()).channels;
    case kOutputAac: return PlanChannels(decodedFormat, AacChannels()).channels;
    default: return 0;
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

void LoudnessRun::ExpectAlbums(ConversionHost& host, Sources sources) {
    if (options_.mode != LoudnessMode::kAlbumTags) return;
    std::lock_guard lock(mutex_);
    sources_ = std::make_unique<Sources>(std::move(sources));
    const int rows = host.RowCount();
    for (int i = 0; i < rows; ++i) {
        const std::string source = host.RowSourcePath(i);
        known_.insert(source);
        if (!host.RowRefusal(i).Found()) ++albums_[PathFolder(source)].expected;
    }
    // A folder with no row is looked at once the rows are done (CompleteKeptAlbums).
    for (KeptOutput& kept : host.KeptOutputs()) {
        known_.insert(kept.sourcePath);
        const std::string folder = PathFolder(kept.sourcePath);
        if (const auto found = albums_.find(folder); found != albums_.end())
            found->second.kept.push_back(std::move(kept));
        else
            keptOnly_[folder].push_back(std::move(kept));
    }
}

bool LoudnessRun::ScanSource(RowLoudness& row, const ConversionContext& like, const ReaderTable& readers,
                             const std::string& sourcePath, const std::function<bool()>& cancelled) {
    ConversionContext scan(like.settings, like.writers);
    scan.loudness = &row;
    scan.cancelled = cancelled;
    ConvertError code = ConvertError::kOk;
    std::unique_ptr<Reader> reader = CreateReader(readers, sourcePath, scan, code);
    if (reader && code == ConvertError::kOk)
        while (!cancelled() && reader->ProcessNextBlock()) {
        }
    reader.reset();
    return code == ConvertError::kOk && !scan.failures.Has(RowProblem::kReadFailed) && !cancelled();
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
    if (ScanSource(row, context, readers, sourcePath, cancelled) && row.Measured()) {
        row.gainDb_ = NormalisingGainDb(row.meter_->IntegratedLufs(), row.meter_->Peak(), options_.targetLufs);
        row.outputPeak_ = row.meter_->Peak() * std::pow(10.0, row.gainDb_ / 20.0);
        row.normalised_ = true;
    }
    row.pass_ = RowLoudness::Pass::kApply;
}

void LoudnessRun::MeasureCopiedRow(RowLoudness& row, const ConversionContext& context, const ReaderTable& readers,
                                   const std::string& sourcePath, const std::function<bool()>& cancelled) {
    if (row.pass_ != RowLoudness::Pass::kMeasure) return;
    row.pass_ = RowLoudness::Pass::kScan;
    row.heardAsDecoded_ = true;
    // A source that fails to read part-way is measured by none of it.
    if (!ScanSource(row, context, readers, sourcePath, cancelled)) row.meter_.reset();
    row.pass_ = RowLoudness::Pass::kMeasure;
}

void LoudnessRun::EndRow(RowLoudness& row, const std::string& sourcePath, const std::string& destinationPath,
                         bool converted, bool keptDestination, std::vector<RowProblemReport>& problems) {
    if (options_.mode != LoudnessMode::kAlbumTags) return;
    Album done;
    std::string folder;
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
        if (keptDestination) album.kept.push_back({sourcePath, destinationPath});
        if (album.ended < album.expected) return;
        folder = found->first;
        done = std::move(album);
        albums_.erase(found);
    }
    // An album none of whose files converts keeps the gains it has.
    if (done.members.empty()) return;
    done.siblings = Siblings(folder, done);
    // The album's rows have all ended: nothing else touches its outputs' tags.
    if (WriteAlbum(done, problems)) return;
    std::lock_guard lock(mutex_);
    leftOpen_.push_back(folder);
}

void LoudnessRun::CompleteKeptAlbums(std::vector<RowProblemReport>& problems) {
    if (options_.mode != LoudnessMode::kAlbumTags) return;
    std::map<std::string, std::vector<KeptOutput>> folders;
    {
        std::lock_guard lock(mutex_);
        folders.swap(keptOnly_);
    }
    for (auto& [folder, kept] : folders) {
        if (HoldOneAlbumGain(kept)) continue;
        Album album;
        album.kept = std::move(kept);
        album.siblings = Siblings(folder, album);
        if (WriteAlbum(album, problems)) continue;
        std::lock_guard lock(mutex_);
        leftOpen_.push_back(folder);
        return;
    }
}

std::vector<std::string> LoudnessRun::AlbumsLeftOpen() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> open = leftOpen_;
    // Rows of these converted, and the cancel came before the rest ended.
    for (const auto& [folder, album] : albums_)
        if (!album.members.empty()) open.push_back(folder);
    std::sort(open.begin(), open.end());
    open.erase(std::unique(open.begin(), open.end()), open.end());
    return open;
}

namespace {

std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::vector<std::string> LoudnessRun::Siblings(const std::string& folder, const Album& album) const {
    std::set<std::string> types;
    for (const Member& member : album.members) types.insert(LowerCase(PathExtension(member.sourcePath)));
    for (const KeptOutput& kept : album.kept) types.insert(LowerCase(PathExtension(kept.sourcePath)));
    types.erase(std::string());
    std::vector<std::string> siblings;
    SFind find("*", folder);
    while (find.Next()) {
        // Hidden files are no album's (a run's temporary outputs among them).
        if (find.IsFolder() || find.EntryName().rfind('.', 0) == 0) continue;
        const std::string& path = find.FullPath();
        if (!types.count(LowerCase(PathExtension(path))) || known_.count(path)) continue;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) siblings.push_back(path);
    }
    return siblings;
}

bool LoudnessRun::MeasureKept(Album& album) {
    if (!sources_) return true;
    const ConversionContext like(sources_->settings, sources_->writers);
    const auto Measure = [&](const std::string& sourcePath, const std::string& destinationPath) {
        RowLoudness row;
        row.pass_ = RowLoudness::Pass::kScan;
        const bool read = ScanSource(row, like, sources_->readers, sourcePath, sources_->cancelled);
        if (sources_->cancelled()) return false;
        // A source that no longer reads leaves its output as it is.
        if (!read || !row.meter_ || !row.meter_->Measuring()) return true;
        row.meter_->KeepOnlyHistogram();
        album.members.push_back(Member{sourcePath, destinationPath, std::move(row.meter_), true});
        return true;
    };
    for (const KeptOutput& kept : album.kept)
        if (sources_->cancelled() || !Measure(kept.sourcePath, kept.destinationPath)) return false;
    for (const std::string& sibling : album.siblings)
        if (sources_->cancelled() || !Measure(sibling, std::string())) return false;
    return true;
}

namespace {

// The record of a kept output that is ours to rewrite; none for a link or another file.
std::optional<OutputRecord> OwnRecord(const KeptOutput& kept) {
    std::error_code error;
    if (std::filesystem::is_symlink(kept.destinationPath, error) || error) return std::nullopt;
    std::optional<OutputRecord> record = ReadOutputRecord(kept.destinationPath);
    if (!record || record->source != kept.sourcePath) return std::nullopt;
    return record;
}

// A kept output with new tags: a copy of it, tagged, takes its place whole,
// so that a failure part-way leaves the old file as it was. Its record (how
// it was made) goes with it. Only a file recorded as made of this source is
// ours to rewrite (else it is left as it is); a link is left alone: what it
// points at is not this run's.
bool RewriteKeptOutput(const std::string& sourcePath, const std::string& destinationPath, const TagOptions& tags,
                       const TagFieldValues& fields) {
    const std::optional<OutputRecord> record = OwnRecord({sourcePath, destinationPath});
    if (!record) return true;
    SPendingFile pending(destinationPath);
    if (!pending.IsOpen()) return false;
    {
        SFile from(destinationPath, SFile::kRead, SFile::kOpenExisting, false);
        SFile to(pending.WriterPath(), SFile::kWrite, SFile::kCreateAlways, false);
        if (!from.IsOpen() || !to.IsOpen()) return false;
        constexpr std::uint32_t kBlockBytes = 1u << 20;
        std::vector<std::uint8_t> block(kBlockBytes);
        for (;;) {
            std::uint8_t readFailed = 0;
            const std::uint32_t got = from.Read(block.data(), kBlockBytes, kSeekCurrent, &readFailed);
            if (readFailed) return false;
            if (got == 0) break;
            if (!to.Write(block.data(), got, kSeekCurrent)) return false;
        }
    }
    const std::string extension = PathExtension(destinationPath);
    bool damaged = false;
    if (!CopyTags(sourcePath, pending.WriterPath(), extension, tags, &fields, &damaged) || damaged) return false;
    WriteOutputRecord(pending.Handle(), *record);
    return pending.Place(true) == SPendingFile::Placing::Done;
}

constexpr const char* kGainFieldNames[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                           "REPLAYGAIN_ALBUM_PEAK", "R128_TRACK_GAIN",       "R128_ALBUM_GAIN"};

const std::string* FieldNamed(const TagFieldValues& fields, std::string_view name) {
    const auto same = [name](const std::string& key) {
        return std::equal(key.begin(), key.end(), name.begin(), name.end(), [](char a, char b) {
            return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
        });
    };
    for (const auto& [key, value] : fields)
        if (same(key)) return &value;
    return nullptr;
}

// The figure a gain field's text starts with ("-7.25 dB", "0.988525", "-1792")
// and the digits after its point.
bool ReadFigure(const std::string& text, double& value, int& digits) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && *begin == ' ') ++begin;
    if (begin < end && *begin == '+') ++begin;
    const auto read = std::from_chars(begin, end, value);
    if (read.ec != std::errc() || !std::isfinite(value)) return false;
    const char* point = std::find(begin, read.ptr, '.');
    digits = point == read.ptr ? 0 : static_cast<int>(read.ptr - point - 1);
    return true;
}

// Whether held says what wanted says, to the digits wanted is written with.
bool SameFigure(const std::string& wanted, const std::string& held) {
    double want = 0;
    double have = 0;
    int digits = 0;
    int heldDigits = 0;
    if (!ReadFigure(wanted, want, digits) || !ReadFigure(held, have, heldDigits)) return false;
    return std::abs(want - have) <= 0.5 * std::pow(10.0, -digits) + 1e-9;
}

// Whether the output holds these gain fields already, and no other gain field.
bool HoldsGains(const std::string& outputPath, const TagFieldValues& fields) {
    const TagFieldValues held = ReadSourceFields(outputPath);
    for (const char* name : kGainFieldNames) {
        const std::string* want = FieldNamed(fields, name);
        const std::string* have = FieldNamed(held, name);
        if (want == nullptr && have == nullptr) continue;
        if (want == nullptr || have == nullptr || !SameFigure(*want, *have)) return false;
    }
    return true;
}

}  // namespace

// Whether the kept outputs of a folder, those that are ours, hold one album's
// gain: each measured one (with a track gain) has an album gain, and all album
// gains and peaks agree. Tags only: quick for a whole library.
bool LoudnessRun::HoldOneAlbumGain(const std::vector<KeptOutput>& outputs) {
    std::optional<TagFieldValues> first;
    for (const KeptOutput& kept : outputs) {
        if (Cancelled()) return true;
        if (!OwnRecord(kept)) continue;
        const TagFieldValues held = ReadSourceFields(kept.destinationPath);
        TagFieldValues album;
        for (const char* name : {"REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK", "R128_ALBUM_GAIN"})
            if (const std::string* value = FieldNamed(held, name)) album.emplace_back(name, *value);
        if (album.empty()) {
            if (FieldNamed(held, "REPLAYGAIN_TRACK_GAIN") || FieldNamed(held, "R128_TRACK_GAIN")) return false;
            continue;  // silence: measured, but no gain to hold
        }
        if (!first) {
            first = std::move(album);
            continue;
        }
        if (first->size() != album.size()) return false;
        for (std::size_t i = 0; i < album.size(); ++i)
            if (first->at(i).first != album[i].first || !SameFigure(first->at(i).second, album[i].second)) return false;
    }
    return true;
}

// The outputs of this run are in place by now: their tags are written again
// in place, which rewrites tags only, never the audio. A kept output that
// holds these gains already is left as it is.
bool LoudnessRun::WriteAlbum(Album& album, std::vector<RowProblemReport>& problems) {
    if (Cancelled() || !MeasureKept(album)) return false;
    std::vector<ebur128_state*> states;
    double peak = 0;
    for (const Member& member : album.members) {
        if (member.meter->State()) states.push_back(member.meter->State());
        peak = std::max(peak, member.meter->Peak());
    }
    if (states.empty()) return true;
    double albumLufs = 0;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &albumLufs) != EBUR128_SUCCESS) return true;
    for (const Member& member : album.members) {
        if (member.destinationPath.empty()) continue;  // a sibling: measured, not ours to write
        const std::string extension = PathExtension(member.destinationPath);
        TagFieldValues fields = GainFields(extension, member.meter->IntegratedLufs(), member.meter->Peak());
        AddAlbumFields(fields, extension, albumLufs, peak);
        if (member.kept && HoldsGains(member.destinationPath, fields)) continue;
        const bool written = member.kept
            ? RewriteKeptOutput(member.sourcePath, member.destinationPath, tags_, fields)
            : CopyTags(member.sourcePath, member.destinationPath, extension, tags_, &fields);
        if (!written)
            problems.emplace_back(RowProblem::kAlbumGainNotWritten, member.sourcePath, member.destinationPath);
    }
    return true;
}

}  // namespace kestrov
