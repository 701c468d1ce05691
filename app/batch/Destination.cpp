/*
 * Builds a converted file's full path from a destination rule. Both DestinationFor forms hand over
 * to NamedDestinationFor when the rule has a pattern or asks for safe names; otherwise they join
 * folder, stem and extension themselves. The folders kept from a source are what remains of its
 * folder after the base folder's text, so the base must end in a slash. Whether a file already
 * stands at the destination is not looked at here.
 */
#include "app/batch/Destination.h"

#include "engine/formats/TargetFormats.h"
#include "engine/tags/TagCopy.h"
#include "support/Paths.h"

namespace kestrov {

std::string TargetExtension(std::uint8_t outputFormat) {
    // A target the table does not know gets none; the run refuses such a target anyway.
    const TargetFormat* target = FindTarget(outputFormat);
    return target ? target->extension : "";
}

std::string DestinationRule::DestinationFor(const std::string& sourcePath) const {
    // This form knows no base folder, so no folders are kept and a pattern's folder field stays
    // empty.
    if (namePattern || safeNames) return NamedDestinationFor(sourcePath, std::string());
    std::string destination = toThisFolder ? folder : PathFolder(sourcePath);
    AppendSlash(destination);
    destination += PathWithoutExtension(PathFileName(sourcePath));
    destination += TargetExtension(outputFormat);
    return destination;
}

std::string DestinationRule::DestinationFor(const std::string& sourcePath, const std::string& baseFolder) const {
    if (namePattern || safeNames) return NamedDestinationFor(sourcePath, baseFolder);
    if (!toThisFolder || !keepTree || baseFolder.empty()) return DestinationFor(sourcePath);
    const std::string sourceFolder = PathFolder(sourcePath);
    std::string destination = folder;
    AppendSlash(destination);
    // With the base "/m/", a source in "/m/a/b/" adds "a/b/"; one directly in "/m/", or outside
    // it, adds nothing and lands in the chosen folder itself.
    if (sourceFolder.size() > baseFolder.size() && sourceFolder.starts_with(baseFolder))
        destination += sourceFolder.substr(baseFolder.size());
    destination += PathWithoutExtension(PathFileName(sourcePath));
    destination += TargetExtension(outputFormat);
    return destination;
}

std::string DestinationRule::NamedDestinationFor(const std::string& sourcePath, const std::string& baseFolder) const {
    std::string destination = toThisFolder ? folder : PathFolder(sourcePath);
    AppendSlash(destination);
    const std::string extension = TargetExtension(outputFormat);
    std::string keptFolders;
    const std::string sourceFolder = PathFolder(sourcePath);
    if (!baseFolder.empty() && sourceFolder.size() > baseFolder.size() && sourceFolder.starts_with(baseFolder))
        keptFolders = sourceFolder.substr(baseFolder.size());
    const std::string stem = PathWithoutExtension(PathFileName(sourcePath));
    if (!namePattern) {
        // Safe names alone: the usual name, with the kept folders where they are kept.
        const bool keep = toThisFolder && keepTree;
        return destination + SafeRelativePath((keep ? keptFolders : std::string()) + stem, extension) + extension;
    }
    NameFields fields;
    if (namePattern->ReadsTags()) fields.tags = ReadSourceFields(sourcePath);
    // The kept part ends in a slash, which the field must not carry: "a/b/" becomes "a/b".
    fields.folder = keptFolders.empty() ? keptFolders : keptFolders.substr(0, keptFolders.size() - 1);
    fields.stem = stem;
    const std::string sourceExtension = PathExtension(PathFileName(sourcePath));
    fields.extension = sourceExtension == "." ? std::string() : sourceExtension.substr(1);
    // The extension is passed along so that its bytes count towards the name's length limit; it is
    // appended only here.
    return destination + RelativeDestination(*namePattern, fields, extension, safeNames) + extension;
}

}  // namespace kestrov
