// The checks a planned run passes before its first row starts: that every
// destination folder exists or can be made and is writable, and that the
// file systems written to have room for the estimated outputs.
// Shared by the conversion window and the command-line front end.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/run/ConversionSettings.h"

namespace kestrov {

// Whether folders can be written into, each folder examined once.
class FolderCheck {
public:
    // Empty when folder (ending in "/") exists as a writable folder or could
    // be made; otherwise the line that says why not.
    const std::string& Problem(const std::string& folder);
    // The problem of the destination's folder, save for a folder that takes no
    // new file while the destination is a file that may be written in place.
    std::string DestinationProblem(const std::string& destination);

private:
    struct Entry {
        std::string problem;
        bool existsUnwritable = false;  // the folder is there, but takes no new file
    };
    const Entry& Examine(const std::string& folder);

    std::unordered_map<std::string, Entry> entries_;
};

// The destination folders of the rows that cannot be written into: one line
// per folder, in the order the rows first name them.
std::vector<std::string> FolderProblems(const std::vector<std::string>& destinations, FolderCheck& check);

// About how many bytes a source converts to with these settings: its duration
// (from a WAV header, or from its size at a common bitrate) times the target's
// bytes per second, plus the header.
std::uint64_t EstimatedOutputBytes(const std::string& sourcePath, const ConversionSettings& settings);

// The space the outputs need on each file system, against what it has free.
struct SpaceShortfall {
    std::string folder;  // a destination folder on that file system
    std::uint64_t needed = 0;
    std::uint64_t available = 0;
};

class SpaceTally {
public:
    // bytes more go into the folder (ending in "/"; it may not exist yet).
    void Add(const std::string& folder, std::uint64_t bytes);
    // The file systems that have less free space than their outputs need.
    std::vector<SpaceShortfall> Shortfalls() const;

private:
    struct Need {
        std::string folder;    // the first folder met on this file system
        std::string existing;  // the deepest existing folder of it
        std::uint64_t bytes = 0;
    };
    std::unordered_map<std::string, std::uint64_t> deviceOfFolder_;
    std::unordered_map<std::uint64_t, Need> needs_;  // by device
};

// "12.4 MB": bytes in the units a user reads.
std::string ByteCountText(std::uint64_t bytes);
// "Not enough free space for the converted files in '/mnt/x/': about 12.4 MB are needed, 1.0 MB is free."
std::string ShortfallLine(const SpaceShortfall& shortfall);

}  // namespace kestrov
