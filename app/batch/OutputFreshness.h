// Whether an existing output still stands for its source: the test of a run
// that converts again only what changed since its outputs were written.
#pragma once

#include <string>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

enum class Freshness {
    kUpToDate,
    kNotAFile,         // a folder, a link or a device: not an output to judge
    kOlderThanSource,  // no record, and older than the source
    kSourceChanged,    // the record names another source, or the source's size or time differs
    kSettingsChanged,  // made with other settings
};

// The output at destination as a conversion of source with settings. An output
// with a record is judged by it (a source replaced by an older file is a
// change); one without, by the modification times alone.
Freshness JudgeOutput(const std::string& source, const std::string& destination, const ConversionSettings& settings);

}  // namespace kestrov
