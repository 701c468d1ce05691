// Named presets: a target with its quality, the folder tree, the cover size
// limit and a name pattern, under a name both front ends offer. A few are
// shipped; the user's own live in one JSON file in the settings folder, where
// one of a shipped preset's name stands in for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

struct Preset {
    std::string name;
    std::uint8_t target = kOutputMp3;
    // The target's quality: kbit/s for MP3, Opus and AAC, the quality row for
    // WMA, the option's value for FLAC and Vorbis; unused for WAV.
    std::int32_t quality = 0;
    bool keepTree = true;          // false: flat into the destination folder
    std::uint32_t maxArtSize = 0;  // pixels a side of a copied picture; 0: any size
    std::string namePattern;       // how outputs are named from tags; empty: like their sources
    bool shipped = false;          // one of ours, not from the file
};

// The limits of a preset's cover size, as the command line takes it too.
inline constexpr std::uint32_t kLeastArtSize = 1;
inline constexpr std::uint32_t kMostArtSize = 16384;

// The quality a target has where a preset names none, and whether a value is one of the target's.
std::int32_t StandardQuality(std::uint8_t target);
bool QualityFits(std::uint8_t target, std::int32_t quality);
// "192 kbit/s", "level 8", "44100 Hz 160 kbit/s"; empty for WAV.
std::string QualityText(std::uint8_t target, std::int32_t quality);
// The preset as one line: "mp3 192 kbit/s, keep tree, covers at most 500 px".
std::string PresetSummary(const Preset& preset);

// "presets.json" in the settings folder.
std::string PresetsFilePath();

// The shipped presets and those of one file, in that order (a file's preset
// of a shipped one's name takes its place). A missing file is no problem; a
// damaged one gives a line and only the shipped presets, a damaged preset a
// line and is left out.
class PresetBook {
public:
    explicit PresetBook(const std::string& path);

    const std::vector<Preset>& Presets() const { return presets_; }
    // By name, case-blind; null when none.
    const Preset* Find(const std::string& name) const;
    // "car, phone or archive".
    std::string NamesText() const;
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    std::vector<Preset> presets_;
    std::vector<std::string> problems_;
};

// Adds the preset to the file at path, in place of one of its name; the
// file's other presets stay as they are. The file is replaced whole or not at
// all; a damaged file is left alone. False with the problem as a line.
bool SavePreset(const std::string& path, const Preset& preset, std::string& problem);

// Whether a name can be a preset's: 1 to 64 bytes of UTF-8 text without
// control characters, not all blank.
bool IsPresetName(const std::string& name);

}  // namespace kestrov
