/*
 * Walks folders and hands the convertible files to addFile as the listing yields them, going down
 * into a sub-folder at the point where it is met. AddFolderFiles first collects the identities of
 * the folders above the start, and Scan recurses with that fixed set. The visited folders and seen
 * files are kept in the object and grow across calls, so a path is not given twice by one object.
 * ConvertibleTypes decides by extension and stores the switches that are off.
 */
#include "app/batch/FolderScan.h"

#include <sys/stat.h>

#include "engine/formats/SourceFormats.h"
#include "support/Paths.h"
#include "support/SFind.h"

namespace kestrov {

namespace {

// A type a scan may take: its row has a --types name.
bool HasSwitch(SourceType type) {
    return SourceFormatOf(type).typeName != nullptr;
}

// The mask has 32 bits, so the shift needs a type whose value is below 32.
std::uint32_t BitOf(SourceType type) {
    return std::uint32_t{1} << static_cast<unsigned>(type);
}

}  // namespace

ConvertibleTypes ConvertibleTypes::None() {
    ConvertibleTypes types;
    types.off_ = ~std::uint32_t{0};
    return types;
}

// The switch is asked for here because Set can clear the bit of any type; one without a switch is
// refused whatever its bit says.
bool ConvertibleTypes::Takes(SourceType type) const {
    return HasSwitch(type) && (off_ & BitOf(type)) == 0;
}

void ConvertibleTypes::Set(SourceType type, bool on) {
    if (on) {
        off_ &= ~BitOf(type);
    } else {
        off_ |= BitOf(type);
    }
}

bool ConvertibleTypes::IsConvertibleType(const std::string& extension) const {
    const SourceExtension* entry = FindSourceExtension(extension);
    return entry != nullptr && Takes(entry->type);
}

std::vector<std::string> ConvertibleExtensions() {
    std::vector<std::string> extensions;
    for (const SourceExtension& entry : SourceExtensions()) {
        if (!HasSwitch(entry.type)) continue;
        std::string extension = entry.extension;
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        extensions.push_back(extension);
    }
    return extensions;
}

namespace {

bool IdentityOf(const std::string& path, std::pair<std::uint64_t, std::uint64_t>& identity) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

// A FIFO, device or socket would stall or feed a reader for ever; a link is
// taken as what it leads to. One that leads nowhere stays, to get its line.
bool IsSpecialFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

// The scan asks this last, after the type and file kind tests, so a path they reject is not
// recorded.
bool FolderScan::FirstSight(const std::string& path) const {
    return seenFiles_.insert(path).second;
}

bool FolderScan::FirstVisit(const std::string& folder) const {
    Identity identity;
    return !IdentityOf(folder, identity) || visitedFolders_.insert(identity).second;
}

void FolderScan::AddFolderFiles(const std::string& folder, bool recursive) const {
    // The folders above this one, as the path names them.
    std::set<Identity> holders;
    // For "/music/rock/" this examines "/" and "/music/"; the slash that ends the path is left
    // out, or the folder would count as its own holder and never be scanned.
    for (std::size_t slash = folder.find('/'); slash != std::string::npos && slash + 1 < folder.size();
         slash = folder.find('/', slash + 1)) {
        Identity identity;
        if (IdentityOf(folder.substr(0, slash + 1), identity)) holders.insert(identity);
    }
    Scan(folder, recursive, holders);
}

void FolderScan::Scan(const std::string& folder, bool recursive, const std::set<Identity>& holders) const {
    Identity identity;
    // Tested before FirstVisit, so a folder refused here is not marked as visited and a later call
    // may still scan it.
    if (IdentityOf(folder, identity) && holders.contains(identity)) return;
    if (!FirstVisit(folder)) return;
    SFind find("*.*", folder);
    while (find.Next()) {
        std::string path = find.FullPath();
        if (find.IsFolder()) {
            if (!recursive) continue;
            AppendSlash(path);
            if (!skipFolder || !skipFolder(path)) Scan(path, recursive, holders);
        } else if (types.IsConvertibleType(PathExtension(path)) && !IsSpecialFile(path) && FirstSight(path)) {
            if (addFile) addFile(path);
        }
    }
}

}  // namespace kestrov
