// Where a converted file goes: the destination rule of the conversion
// window, shared with the command-line front end.
#pragma once

#include <cstdint>
#include <string>

namespace kestrov {

// ".wav", ".mp3", ".wma", ".flac", ".ogg", ".opus" or ".m4a" (always lower case).
std::string TargetExtension(std::uint8_t outputFormat);

struct DestinationRule {
    bool toThisFolder = false;  // false: "Same Folder as Original"
    std::string folder;         // the "This Folder" text; empty gives bare names
    std::uint8_t outputFormat = 1;

    // The source's folder (or the chosen folder), its name without the
    // extension, and the target's extension.
    std::string DestinationFor(const std::string& sourcePath) const;
};

}  // namespace kestrov
