// The options of kestrov-convert that name a preset, list them, or limit the
// size of copied pictures.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/BatchOptions.h"

namespace kestrov {

struct CliOptions;

struct PresetChoice {
    std::string name;   // --preset; empty: none
    bool list = false;  // --list-presets
    // Lines about a damaged presets file, to be shown before the run.
    std::vector<std::string> problems;
};

// One option of the block: value() takes its value, flag() checks that it has none.
OptionMatch ParsePresetOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                              const std::function<bool(bool&)>& flag, CliOptions& options, std::string& error);

// The named preset's values as the options' starting ones: the target, its
// quality, the tree and the cover size limit. False for a name no preset has,
// with a message that lists the names.
bool ApplyPreset(const std::string& name, CliOptions& options, std::string& error);

// --list-presets: one line per preset, then the file's problems on errors.
// 0, or 1 when the file had problems.
int ListPresets(std::FILE* out, std::FILE* errors);

// The block's help text.
extern const char* const kPresetUsage;

}  // namespace kestrov
