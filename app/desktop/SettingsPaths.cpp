// Where the settings file, the presets and the program's data live: apart
// from the settings store itself, as the command line needs these paths and
// not Qt's settings.
#include <string>

#include "app/desktop/SettingsStore.h"
#include "support/Library.h"
#include "support/Paths.h"

#ifndef KESTROV_INSTALLED_DATA_FOLDER
#define KESTROV_INSTALLED_DATA_FOLDER "/usr/local/share/kestrov/"
#endif

namespace kestrov {

namespace {

bool IsFolder(const std::string& path) {
    bool isFolder = false;
    return PathExists(path, &isFolder) && isFolder;
}

}  // namespace

std::string SettingsFilePath() {
    std::string home = UserBaseFolder("XDG_CONFIG_HOME", "/.config");
    if (home.empty()) home = "/tmp/";
    return home + "Ostrana/Kestrov 3.conf";
}

std::string ProgramFolder() {
    const std::string programFolder = ProgramFileFolder();
    if (!programFolder.empty()) {
        if (IsFolder(programFolder + "conv-help/")) return programFolder;
        const std::string bin = "/bin/";
        if (programFolder.size() > bin.size() &&
            programFolder.compare(programFolder.size() - bin.size(), bin.size(), bin) == 0) {
            const std::string installed =
                programFolder.substr(0, programFolder.size() - bin.size()) + "/share/kestrov/";
            if (IsFolder(installed + "conv-help/")) return installed;
        }
    }
    return KESTROV_INSTALLED_DATA_FOLDER;
}

std::string WaveFormatFilePath() {
    const std::string folder = PathFolder(SettingsFilePath());
    CreateFolderPath(folder);
    return folder + "DizaRoravode.bin";
}

}  // namespace kestrov
