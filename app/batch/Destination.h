// Where a converted file goes: the destination rule of the conversion
// window, shared with the command-line front end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/batch/NamePattern.h"

namespace kestrov {

// ".wav", ".mp3", ".wma", ".flac", ".ogg", ".opus" or ".m4a" (always lower case).
std::string TargetExtension(std::uint8_t outputFormat);

struct DestinationRule {
    bool toThisFolder = false;  // false: "Same Folder as Original"
    std::string folder;         // the "This Folder" text; empty gives bare names
    std::uint8_t outputFormat = 1;
    // With toThisFolder: a source keeps, below the chosen folder, the folders
    // it lies in below the folder that brought it into the batch.
    bool keepTree = false;
    // With a pattern the path below the chosen folder (or the source's folder)
    // is made of the source's tags instead, keepTree or not.
    std::shared_ptr<const NamePattern> namePattern{};
    // Names a FAT or NTFS stick takes, for every component below that folder.
    bool safeNames = false;

    // The source's folder (or the chosen folder), its name without the
    // extension, and the target's extension.
    std::string DestinationFor(const std::string& sourcePath) const;
    // The same, with the folder that brought the source in (ending in "/"; empty
    // for a file given alone): with keepTree the source's folders below it are kept.
    std::string DestinationFor(const std::string& sourcePath, const std::string& baseFolder) const;

private:
    // The destination by the pattern or with safe names.
    std::string NamedDestinationFor(const std::string& sourcePath, const std::string& baseFolder) const;
};

}  // namespace kestrov
