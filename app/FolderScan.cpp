/*
 * Walks a folder and passes each file of a switched-on type to addFile. AddFolderFiles first
 * collects the identities of the folders above the start, then Scan recurses with that set. The
 * set stops links that lead upwards, while seen_, which lasts as long as the scan object, stops
 * repeats.
 */
#include "app/FolderScan.h"

#include <sys/stat.h>

#include "support/Paths.h"
#include "support/SFind.h"

namespace kestrov {

namespace {

// Each extension with the switch that takes it; the same list as the reader table's.
constexpr std::pair<const char*, bool ConvertibleTypes::*> kKinds[] = {
    {".WAV", &ConvertibleTypes::wav},    {".MP3", &ConvertibleTypes::mp3},    {".WMA", &ConvertibleTypes::wma},
    {".FLAC", &ConvertibleTypes::flac},  {".OGG", &ConvertibleTypes::ogg},    {".OGA", &ConvertibleTypes::ogg},
    {".OPUS", &ConvertibleTypes::ogg},   {".M4A", &ConvertibleTypes::aac},    {".M4B", &ConvertibleTypes::aac},
    {".MP4", &ConvertibleTypes::aac},    {".AAC", &ConvertibleTypes::aac},    {".AIF", &ConvertibleTypes::other},
    {".AIFF", &ConvertibleTypes::other}, {".AIFC", &ConvertibleTypes::other}, {".CAF", &ConvertibleTypes::other},
    {".APE", &ConvertibleTypes::other},  {".WV", &ConvertibleTypes::other},   {".MPC", &ConvertibleTypes::other},
    {".AC3", &ConvertibleTypes::other},  {".DTS", &ConvertibleTypes::other},  {".TTA", &ConvertibleTypes::other},
    {".MKA", &ConvertibleTypes::other},  {".WEBM", &ConvertibleTypes::other}, {".AU", &ConvertibleTypes::other},
    {".SND", &ConvertibleTypes::other},  {".VOC", &ConvertibleTypes::other},  {".W64", &ConvertibleTypes::other},
    {".MP2", &ConvertibleTypes::other},
};

}  // namespace

// The first entry that matches decides, so an extension whose switch is off gives the same false
// as an unknown one.
bool ConvertibleTypes::IsConvertibleType(const std::string& extension) const {
    for (const auto& [name, on] : kKinds)
        if (EqualsNoCase(extension, name)) return this->*on;
    return false;
}

std::vector<std::string> ConvertibleExtensions() {
    std::vector<std::string> extensions;
    for (const auto& kind : kKinds) {
        std::string extension = kind.first;
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        extensions.push_back(extension);
    }
    return extensions;
}

namespace {

// stat follows links, so a link and its target have the same identity.
bool IdentityOf(const std::string& path, std::pair<std::uint64_t, std::uint64_t>& identity) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return false;
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return true;
}

}  // namespace

// Asking also records: a second call for the same file returns false, so call it only when the
// path is about to be used.
bool FolderScan::FirstSight(const std::string& path) const {
    Identity identity;
    return !IdentityOf(path, identity) || seen_.insert(identity).second;
}

void FolderScan::AddFolderFiles(const std::string& folder, bool recursive) const {
    // The folders above this one, as the path names them.
    std::set<Identity> holders;
    // For "/m/a/" this looks up "/" and "/m/"; the last slash ends the loop, so the scanned folder
    // is not among its own holders.
    for (std::size_t slash = folder.find('/'); slash != std::string::npos && slash + 1 < folder.size();
         slash = folder.find('/', slash + 1)) {
        Identity identity;
        if (IdentityOf(folder.substr(0, slash + 1), identity)) holders.insert(identity);
    }
    Scan(folder, recursive, holders);
}

void FolderScan::Scan(const std::string& folder, bool recursive, const std::set<Identity>& holders) const {
    Identity identity;
    // Tested before FirstSight, so that a folder refused as a loop is not marked as seen and a
    // later call can still scan it.
    if (IdentityOf(folder, identity) && holders.contains(identity)) return;
    // The folder is marked before its contents are read, so a link further down that leads back to
    // it ends here.
    if (!FirstSight(folder)) return;
    SFind find("*.*", folder);
    while (find.Next()) {
        std::string path = find.FullPath();
        if (find.IsFolder()) {
            if (!recursive) continue;
            AppendBackslash(path);
            if (!skipFolder || !skipFolder(path)) Scan(path, recursive, holders);
        } else if (types.IsConvertibleType(PathExtension(path)) && FirstSight(path)) {
            if (addFile) addFile(path);
        }
    }
}

}  // namespace kestrov
