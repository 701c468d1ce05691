#include "app/batch/Destination.h"

#include "engine/formats/TargetFormats.h"
#include "support/Paths.h"

namespace kestrov {

std::string TargetExtension(std::uint8_t outputFormat) {
    // A target the table does not know gets none; the run refuses such a target anyway.
    const TargetFormat* target = FindTarget(outputFormat);
    return target ? target->extension : "";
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
    if (sourceFolder.size() > baseFolder.size() && sourceFolder.starts_with(baseFolder))
        destination += sourceFolder.substr(baseFolder.size());
    destination += PathWithoutExtension(PathFileName(sourcePath));
    destination += TargetExtension(outputFormat);
    return destination;
}

}  // namespace kestrov
