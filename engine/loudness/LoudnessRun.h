// Loudness across one run: what each row measures, the gain a normalised row
// gets, and the albums whose gain is written once their last row has ended.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/LoudnessOptions.h"
#include "engine/run/ConversionHost.h"
#include "engine/run/ConversionSettings.h"
#include "engine/run/RowProblem.h"
#include "engine/tags/TagCopy.h"
#include "engine/tags/TagOptions.h"

namespace kestrov {

class ConversionHost;
struct ConversionContext;
struct ReaderTable;
struct WriterTable;

// One row's part. Threads: the row's worker; the output stage calls
// OpenMeter from its constructor, on the worker.
class RowLoudness {
public:
    // The meter this pass feeds, or null when the pass measures nothing. It
    // hears the channels the settings' target keeps of the decoded format.
    LoudnessMeter* OpenMeter(const WaveFormat* decodedFormat, const ConversionSettings& settings);
    // The gain the output stage applies (1: none).
    double LinearGain() const;
    // The pass writes no output: it only measures.
    bool ScanOnly() const { return pass_ == Pass::kScan; }
    bool Measured() const;
    double Lufs() const;
    // The fields the tag copy writes in place of the source's gains, null
    // when the source's stay. A normalised row gets what describes its
    // output, or an empty list (the source's gains removed).
    const TagFieldValues* Tags(const std::string& targetExtension);

private:
    friend class LoudnessRun;
    enum class Pass { kNone, kMeasure, kScan, kApply };
    Pass pass_ = Pass::kNone;
    PeakKind peak_ = PeakKind::kSample;
    bool heardAsDecoded_ = false;  // a copied source: the output is the source
    bool normalised_ = false;
    double outputPeak_ = 0;  // normalised: the peak after the gain
    std::unique_ptr<LoudnessMeter> meter_;
    // What the meter read, kept when its album takes the meter.
    bool kept_ = false;
    double keptLufs_ = 0;
    double gainDb_ = 0;
    TagFieldValues tags_;
};

class LoudnessRun {
public:
    LoudnessRun(const LoudnessOptions& options, const TagOptions& tags) : options_(options), tags_(tags) {}

    // What measuring a source on its own needs; the same for the whole run.
    struct Sources {
        const ConversionSettings& settings;
        const WriterTable& writers;
        const ReaderTable& readers;
        std::function<bool()> cancelled;
    };

    // Whether the run writes album gain, and so needs ExpectAlbums.
    bool CountsAlbums() const { return options_.mode == LoudnessMode::kAlbumTags; }
    // Main thread, before the first row: how many rows each album has, and
    // the kept outputs of the albums that have rows.
    void ExpectAlbums(ConversionHost& host, Sources sources);
    // Worker, before the row's reader: the row joins the context. Normalising,
    // the source is read once into the meter alone and the gain found; a
    // first pass that cannot read leaves the gain at 0 dB (the conversion
    // itself then reports the source).
    void BeginRow(RowLoudness& row, ConversionContext& context, const ReaderTable& readers,
                  const std::string& sourcePath, const std::function<bool()>& cancelled);
    // Worker, for a row whose source is copied as it is, after BeginRow:
    // measuring, the source is read once into the meter alone, so that the
    // copy gets the gains a converted row would.
    void MeasureCopiedRow(RowLoudness& row, const ConversionContext& context, const ReaderTable& readers,
                          const std::string& sourcePath, const std::function<bool()>& cancelled);
    // Row thread, once per row, after it ended (converted, failed or
    // cancelled). The last row of an album writes the album's gain into every
    // placed output of it; what could not be written goes to problems. A row
    // that kept an existing destination joins its album as a kept output.
    // After a cancel no album gain is written: a figure of part of a folder
    // is no album's.
    void EndRow(RowLoudness& row, const std::string& sourcePath, const std::string& destinationPath, bool converted,
                bool keptDestination, std::vector<RowProblemReport>& problems);
    // Run thread, after the last row of a run not cancelled: the folders none
    // of whose files converted, but whose kept outputs do not all hold one
    // album gain (a cancel, or a kill, cut an earlier run short), are measured
    // whole and their outputs rewritten.
    void CompleteKeptAlbums(std::vector<RowProblemReport>& problems);
    // Once the rows have stopped: the source folders with outputs of this run
    // that carry no album gain, because the run was cancelled before the
    // album was complete.
    std::vector<std::string> AlbumsLeftOpen();

private:
    // A measured row of an album: its meter keeps only the histogram.
    struct Member {
        std::string sourcePath;
        std::string destinationPath;
        std::unique_ptr<LoudnessMeter> meter;
        bool kept = false;  // an output of an earlier run: rewritten whole, not in place
    };
    struct Album {
        int expected = 0;
        int ended = 0;
        std::vector<Member> members;
        std::vector<KeptOutput> kept;
        // The folder's other files of the album's types, which the run neither
        // converts nor keeps (not marked): measured only, so that the album's
        // figure is the folder's whatever was chosen.
        std::vector<std::string> siblings;
    };
    // Reads the source once into the row's meter alone; false when it could not be read to its end.
    static bool ScanSource(RowLoudness& row, const ConversionContext& like, const ReaderTable& readers,
                           const std::string& sourcePath, const std::function<bool()>& cancelled);
    // The other sources of the album's folder, of the types its files have.
    std::vector<std::string> Siblings(const std::string& folder, const Album& album) const;
    // The kept outputs and the siblings join their album, measured from their sources; false when cancelled.
    bool MeasureKept(Album& album);
    // False when a cancel left it unwritten.
    bool WriteAlbum(Album& album, std::vector<RowProblemReport>& problems);
    bool Cancelled() const { return sources_ && sources_->cancelled(); }
    bool HoldOneAlbumGain(const std::vector<KeptOutput>& outputs);

    const LoudnessOptions& options_;
    const TagOptions& tags_;
    std::unique_ptr<Sources> sources_;  // set by ExpectAlbums
    std::mutex mutex_;
    std::map<std::string, Album> albums_;  // by source folder
    // The kept outputs of folders that have no row in this run, by source folder.
    std::map<std::string, std::vector<KeptOutput>> keptOnly_;
    std::set<std::string> known_;        // every row's source and every kept one: no sibling
    std::vector<std::string> leftOpen_;  // albums a cancel kept from their gain
};

// The channels an output of the settings' target keeps of a decoded format.
std::uint16_t HeardChannels(const ConversionSettings& settings, const WaveFormat* decodedFormat);

// The tag fields of a measurement for the target kind (".opus" gets R128
// gains, the others ReplayGain); none for silence.
TagFieldValues GainFields(const std::string& targetExtension, double trackLufs, double trackPeak);
void AddAlbumFields(TagFieldValues& fields, const std::string& targetExtension, double albumLufs, double albumPeak);

}  // namespace kestrov
