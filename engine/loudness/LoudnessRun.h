// Loudness across one run: what each row measures, the gain a normalised row
// gets, and the albums whose gain is written once their last row has ended.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/loudness/LoudnessMeter.h"
#include "engine/loudness/LoudnessOptions.h"
#include "engine/run/RowProblem.h"
#include "engine/tags/TagCopy.h"
#include "engine/tags/TagOptions.h"

namespace kestrov {

class ConversionHost;
struct ConversionContext;
struct ReaderTable;

// One row's part. Threads: the row's worker; the output stage calls
// OpenMeter from its constructor, on the worker.
class RowLoudness {
public:
    // The meter this pass feeds, or null when the pass measures nothing.
    LoudnessMeter* OpenMeter(const WaveFormat* decodedFormat);
    // The gain the output stage applies (1: none).
    double LinearGain() const;
    // The pass writes no output: it only measures.
    bool ScanOnly() const { return pass_ == Pass::kScan; }
    bool Measured() const;
    double Lufs() const;
    // The fields the tag copy writes, null when the row writes none.
    const TagFieldValues* Tags(const std::string& targetExtension);

private:
    friend class LoudnessRun;
    enum class Pass { kNone, kMeasure, kScan, kApply };
    Pass pass_ = Pass::kNone;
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

    // Whether the run writes album gain, and so needs ExpectAlbums.
    bool CountsAlbums() const { return options_.mode == LoudnessMode::kAlbumTags; }
    // Main thread, before the first row: how many rows each album has.
    void ExpectAlbums(ConversionHost& host);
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
    // Row thread, once per row, after it ended (converted or not). The last
    // row of an album writes the album's gain into every placed output of it;
    // what could not be written goes to problems.
    void EndRow(RowLoudness& row, const std::string& sourcePath, const std::string& destinationPath, bool converted,
                std::vector<RowProblemReport>& problems);

private:
    struct Member {
        std::string sourcePath;
        std::string destinationPath;
        std::unique_ptr<LoudnessMeter> meter;
    };
    struct Album {
        int expected = 0;
        int ended = 0;
        std::vector<Member> members;
    };
    void WriteAlbum(const Album& album, std::vector<RowProblemReport>& problems);

    const LoudnessOptions& options_;
    const TagOptions& tags_;
    std::mutex mutex_;
    std::map<std::string, Album> albums_;  // by source folder
};

// The tag fields of a measurement for the target kind (".opus" gets R128
// gains, the others ReplayGain); none for silence.
TagFieldValues GainFields(const std::string& targetExtension, double trackLufs, double trackPeak);
void AddAlbumFields(TagFieldValues& fields, const std::string& targetExtension, double albumLufs, double albumPeak);

}  // namespace kestrov
