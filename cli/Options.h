// The command line of kestrov-convert.
#pragma once

#include <string>
#include <vector>

#include "app/batch/FolderScan.h"
#include "cli/BatchOptions.h"
#include "cli/NameOptions.h"
#include "cli/PresetOptions.h"
#include "cli/UpdateOptions.h"
#include "engine/run/ConversionSettings.h"

namespace kestrov {

struct CliOptions {
    ConversionSettings settings;
    std::vector<std::string> sources;
    std::string outputFolder;  // empty: beside each source
    ConvertibleTypes types;
    int jobs = 0;  // files converted at once; 0: as many as the cores the process may use
    bool recurse = true;
    bool overwrite = false;
    bool quiet = false;
    bool listWaveFormats = false;
    bool help = false;
    bool version = false;
    BatchOptions batch;
    UpdateOptions update;
    PresetChoice preset;
    NameOptions names;
};

// False with a message naming the bad option or value.
bool ParseOptions(int argc, char** argv, CliOptions& options, std::string& error);

// The help as written (English while no translator is installed), made when
// first asked for: a run that shows no help spends nothing on it.
const char* EnglishUsage();
// The help in the user's language, option names as they are.
std::string UsageInUserLanguage();

}  // namespace kestrov
