/*
 * Builds a converted file's path from a folder, the source's bare name and the target's extension.
 * The form with a base folder also repeats the source's sub-folders under the chosen folder, and
 * falls back to the simpler form when no tree is to be kept.
 */
#include "app/Destination.h"

#include "engine/ConversionSettings.h"
#include "support/Paths.h"

namespace kestrov {

std::string TargetExtension(std::uint8_t outputFormat) {
    switch (outputFormat) {
    case kOutputWav: return ".wav";
    case kOutputMp3: return ".mp3";
    case kOutputFlac: return ".flac";
    case kOutputVorbis: return ".ogg";
    case kOutputOpus: return ".opus";
    case kOutputAac: return ".m4a";
    // A value without a case above gets ".wma".
    default: return ".wma";
    }
}

std::string DestinationRule::DestinationFor(const std::string& sourcePath) const {
    std::string destination = toThisFolder ? folder : PathFolder(sourcePath);
    AppendSlash(destination);
    destination += PathWithoutExtension(PathFileName(sourcePath));
    destination += TargetExtension(outputFormat);
    return destination;
}

std::string DestinationRule::DestinationFor(const std::string& sourcePath, const std::string& baseFolder) const {
    if (!toThisFolder || !keepTree || baseFolder.empty()) return DestinationFor(sourcePath);
    const std::string sourceFolder = PathFolder(sourcePath);
    std::string destination = folder;
    AppendSlash(destination);
    // With base "/music/" and source folder "/music/live/", "live/" is appended; a source outside
    // the base goes directly into the chosen folder.
    if (sourceFolder.size() > baseFolder.size() && sourceFolder.starts_with(baseFolder))
        destination += sourceFolder.substr(baseFolder.size());
    destination += PathWithoutExtension(PathFileName(sourcePath));
    destination += TargetExtension(outputFormat);
    return destination;
}

}  // namespace kestrov
