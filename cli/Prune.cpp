#include "cli/Prune.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "app/batch/Translation.h"
#include "app/batch/Trash.h"
#include "cli/BatchPlan.h"
#include "cli/RunReport.h"
#include "engine/run/OutputRecord.h"
#include "support/FileReplace.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// Deeper folders are left as they are: each level holds a descriptor open.
constexpr int kDeepestFolder = 256;

// An open descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The entries of an open folder, in name order so that the list is the same on every run.
std::vector<std::string> EntryNames(int folderFd) {
    std::vector<std::string> names;
    const int copy = ::dup(folderFd);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool InScope(const std::string& source, const std::vector<std::string>& scopes) {
    return std::any_of(scopes.begin(), scopes.end(),
                       [&](const std::string& scope) { return source.compare(0, scope.size(), scope) == 0; });
}

// Gone, not merely out of reach: a source that cannot be examined for another reason stays.
bool SourceGone(const std::string& source) {
    struct stat info {};
    return ::lstat(source.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// The record of the regular file name in the folder, read without following a link.
std::optional<OutputRecord> RecordOfEntry(int folderFd, const std::string& name, const struct stat& seen) {
    const Descriptor file(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_ino != seen.st_ino ||
        info.st_dev != seen.st_dev)
        return std::nullopt;
    return ReadOutputRecord("/proc/self/fd/" + std::to_string(file.Get()));
}

// Where the user's data lives: $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.local/share" : std::string();
}

// The home Trash; a file system's own is named ".Trash" or ".Trash-UID".
std::string HomeTrashFolder() {
    const std::string dataHome = DataHome();
    return dataHome.empty() ? std::string() : dataHome + "/Trash";
}

struct Search {
    const std::vector<std::string>& scopes;
    struct stat homeTrash {};  // st_ino 0: none
    std::vector<OrphanedOutput> found;
};

// What was pruned before keeps its record: a destination folder that holds
// a Trash (-o ~) does not prune it again.
bool IsTrash(const std::string& name, const struct stat& info, const Search& search) {
    return name == ".Trash" || name.rfind(".Trash-", 0) == 0 ||
        (info.st_ino == search.homeTrash.st_ino && info.st_dev == search.homeTrash.st_dev);
}

void FindIn(int folderFd, const std::string& path, int depth, Search& search) {
    for (const std::string& name : EntryNames(folderFd)) {
        struct stat info {};
        if (::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth >= kDeepestFolder || IsTrash(name, info, search)) continue;
            const Descriptor sub(::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.Get() >= 0) FindIn(sub.Get(), path + name + "/", depth + 1, search);
            continue;
        }
        // A conversion's file that is not yet in its place is not an output.
        if (!S_ISREG(info.st_mode) || name.rfind(kPendingPrefix, 0) == 0) continue;
        const std::optional<OutputRecord> record = RecordOfEntry(folderFd, name, info);
        if (!record || !InScope(record->source, search.scopes) || !SourceGone(record->source)) continue;
        search.found.push_back({path + name, record->source, info.st_dev, info.st_ino});
    }
}

// Removes the folders from the output's own up to folder, while they are empty.
void RemoveEmptiedFolders(const std::string& output, const std::string& folder) {
    std::string level = PathFolder(output);
    while (level.size() > folder.size() && level.compare(0, folder.size(), folder) == 0) {
        level.pop_back();  // the "/"
        if (::rmdir(level.c_str()) != 0) return;
        level = PathFolder(level);
    }
}

// The home Trash with its two folders, made where missing. The Trash of
// another file system is the Qt call's to find, and where it finds none it
// falls back to this one; without it the call would put the file below the
// current folder.
bool HomeTrashReady() {
    const std::string dataHome = DataHome();
    if (dataHome.empty()) return false;
    CreateFolderPath(dataHome);
    const std::string trash = HomeTrashFolder();
    for (const std::string& folder : {trash, trash + "/files", trash + "/info"}) {
        struct stat info {};
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> PruneScopes(const std::vector<std::string>& sourceArguments) {
    std::vector<std::string> scopes;
    for (const std::string& argument : sourceArguments) {
        bool isFolder = false;
        std::string path = AbsolutePath(argument);
        if (!PathExists(path, &isFolder) || !isFolder) continue;
        AppendSlash(path);
        scopes.push_back(path);
    }
    return scopes;
}

std::vector<OrphanedOutput> FindOrphanedOutputs(const std::string& folder, const std::vector<std::string>& scopes) {
    Search search{scopes, {}, {}};
    if (scopes.empty()) return {};
    const std::string homeTrash = HomeTrashFolder();
    if (homeTrash.empty() || ::stat(homeTrash.c_str(), &search.homeTrash) != 0) search.homeTrash = {};
    const Descriptor root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() >= 0) FindIn(root.Get(), folder, 0, search);
    return std::move(search.found);
}

PruneResult PruneOutput(const OrphanedOutput& output, PruneMode mode, const std::string& folder) {
    const bool trash = mode != PruneMode::kDelete;
    // The sentence of a failure, with what stopped it where that is known.
    auto failed = [&](const std::string& why) {
        if (why.empty())
            return FillArguments(trash ? Translate("Prune", "Unable to move '%1' to the Trash.")
                                       : Translate("Prune", "Unable to delete '%1'."),
                                 {output.output});
        return FillArguments(trash ? Translate("Prune", "Unable to move '%1' to the Trash: %2.")
                                   : Translate("Prune", "Unable to delete '%1': %2."),
                             {output.output, why});
    };
    // The file as it was found, not one put in its place since.
    struct stat info {};
    if (::lstat(output.output.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != output.device ||
        info.st_ino != output.inode)
        return {false, failed(Translate("Prune", "it changed during the run"))};
    if (trash) {
        // The Trash call takes a text: a name that is not UTF-8 would come back as another name.
        const std::string notUtf8 = Translate("Prune", "its name is not valid UTF-8 (--prune=delete deletes it)");
        if (!IsValidUtf8(output.output)) return {false, failed(notUtf8)};
        if (!HomeTrashReady()) return {false, failed(Translate("Prune", "the Trash folder cannot be made"))};
        switch (MoveToTrash(output.output)) {
        case TrashResult::kMoved: break;
        case TrashResult::kNameNotUtf8: return {false, failed(notUtf8)};
        case TrashResult::kUnavailable:
            return {false, failed(Translate("Prune", "the program's Qt module is missing"))};
        case TrashResult::kFailed: return {false, failed({})};
        }
    } else if (::unlink(output.output.c_str()) != 0) {
        return {false, failed(SystemErrorInUserLanguage(errno))};
    }
    RemoveEmptiedFolders(output.output, folder);
    return {true,
            FillArguments(trash ? Translate("Prune", "Moved '%1' to the Trash: its source '%2' is gone.")
                                : Translate("Prune", "Deleted '%1': its source '%2' is gone."),
                          {output.output, output.source})};
}

std::string WouldPruneLine(const OrphanedOutput& output, PruneMode mode) {
    return FillArguments(mode == PruneMode::kDelete
                             ? Translate("Prune", "Would delete '%1': its source '%2' is gone.")
                             : Translate("Prune", "Would move '%1' to the Trash: its source '%2' is gone."),
                         {output.output, output.source});
}

ReportRow PruneReportRow(const OrphanedOutput& output, const PruneResult& result) {
    ReportRow row;
    row.source = output.source;
    row.destination = output.output;
    row.status = result.done ? "pruned" : "failed";
    if (!result.done) {
        row.problem = result.line;
        row.reason = kNotPrunedReason;
    }
    return row;
}

}  // namespace kestrov
