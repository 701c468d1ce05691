/*
 * Finds the program's own library folder, tells whether a library file can be found, and opens and
 * closes libraries with dlopen and dlclose. Presence checks and SLibrary both try the program's
 * folder first for a bare name, then the system's places; a name with a slash is taken as a path.
 * A presence check only looks for the file, so a library found that way may still fail to load.
 * Opening and closing share one mutex, while symbol lookups take none.
 */
#include "support/Library.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <sys/auxv.h>
#include <unistd.h>
#include <vector>

#include "support/Paths.h"
#include "support/SFind.h"

namespace kestrov {

namespace {

void AddFolder(std::vector<std::string>& folders, std::string folder) {
    if (folder.empty()) folder = ".";
    AppendSlash(folder);
    // A folder named by several sources is kept once, at its first position, so it is probed only
    // once.
    for (const std::string& known : folders) {
        if (known == folder) return;
    }
    folders.push_back(folder);
}

// The folders named in one ld.so.conf file: lines that start with "/".
// "include" lines are not followed; the usual include (ld.so.conf.d) is read
// by the caller anyway.
void AddConfiguredFolders(std::vector<std::string>& folders, const std::string& confPath) {
    std::ifstream conf(confPath);
    std::string line;
    while (std::getline(conf, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '/') continue;
        const std::size_t end = line.find_first_of(" \t#", start);
        // Cuts at a blank or a trailing comment: "  /opt/x/lib # note" has start 2 and end 12,
        // giving "/opt/x/lib".
        AddFolder(folders, line.substr(start, end == std::string::npos ? end : end - start));
    }
}

// Where the loader looks for a library named without a folder.
std::vector<std::string> LoaderFolders() {
    std::vector<std::string> folders;
    if (const char* path = std::getenv("LD_LIBRARY_PATH")) {
        const std::string list = path;
        std::size_t start = 0;
        // With <=, an empty last entry counts too: "/a:" gives "/a" and then an empty name, which
        // AddFolder turns into the current folder.
        while (start <= list.size()) {
            std::size_t end = list.find_first_of(":;", start);
            if (end == std::string::npos) end = list.size();
            AddFolder(folders, list.substr(start, end - start));
            start = end + 1;
        }
    }
    AddConfiguredFolders(folders, "/etc/ld.so.conf");
    SFind conf("*.conf", "/etc/ld.so.conf.d");
    while (conf.Next()) AddConfiguredFolders(folders, conf.FullPath());
#ifdef KESTROV_LIBRARY_ARCHITECTURE
    for (const char* base : {"/lib/", "/usr/lib/", "/usr/local/lib/"}) {
        AddFolder(folders, std::string(base) + KESTROV_LIBRARY_ARCHITECTURE);
    }
#endif
    for (const char* folder : {"/lib", "/usr/lib", "/lib64", "/usr/lib64", "/usr/local/lib"}) {
        AddFolder(folders, folder);
    }
    return folders;
}

std::string FindProgramLibraryFolder() {
    const std::string programFolder = ProgramFileFolder();
    if (programFolder.empty()) return programFolder;
    // One matching library beside the program settles it, before any installed folder is
    // considered.
    if (SFind("lib*.so", programFolder).Next()) return programFolder;

    // Installed: PREFIX/bin/program with its libraries in PREFIX/lib/kestrov/.
    const std::string bin = "/bin/";
    if (programFolder.size() >= bin.size() &&
        programFolder.compare(programFolder.size() - bin.size(), bin.size(), bin) == 0) {
        // "/usr/local/bin/" loses its last five characters and becomes "/usr/local/lib/kestrov/".
        const std::string installed = programFolder.substr(0, programFolder.size() - bin.size()) + "/lib/kestrov/";
        bool isFolder = false;
        if (PathExists(installed, &isFolder) && isFolder) return installed;
    }
    return programFolder;
}

}  // namespace

std::string ProgramFileFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating null and cuts a long path silently, so a result that fills the
    // buffer is not used.
    if (length > 0 && static_cast<std::size_t>(length) < sizeof buffer)
        return PathFolder(std::string(buffer, static_cast<std::size_t>(length)));
    // Without /proc: the name the program was started by, as the kernel keeps it.
    const auto* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    if (started == nullptr || std::strchr(started, '/') == nullptr || realpath(started, buffer) == nullptr)
        return std::string();
    return PathFolder(buffer);
}

std::string ProgramLibraryFolder() {
    // Worked out on the first call and kept for the life of the process.
    static const std::string folder = FindProgramLibraryFolder();
    return folder;
}

bool IsLibraryPresent(const std::string& fileName) {
    if (fileName.empty()) return false;
    // A name with a folder is looked up where it says, as the loader does.
    if (fileName.find('/') != std::string::npos) return PathExists(fileName);

    if (!ProgramLibraryFolder().empty() && PathExists(ProgramLibraryFolder() + fileName)) return true;
    for (const std::string& folder : LoaderFolders()) {
        if (PathExists(folder + fileName)) return true;
    }
    return PathExists(fileName);  // the current folder
}

namespace {

std::mutex& LoaderMutex() {
    static std::mutex* const mutex = new std::mutex;  // never destroyed: libraries close at exit
    return *mutex;
}

}  // namespace

void* OpenLibrary(const std::string& fileName) {
    // Held while the library's initialisers run; the mutex is not recursive, so they must not call
    // back into this function.
    const std::lock_guard<std::mutex> lock(LoaderMutex());
    return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

SLibrary::SLibrary(const std::string& fileName) {
    if (fileName.empty()) return;
    if (fileName.find('/') == std::string::npos && !ProgramLibraryFolder().empty()) {
        handle_ = OpenLibrary(ProgramLibraryFolder() + fileName);
    }
    // Reached also when the copy in the program's folder is missing or fails to load; if this
    // fails too, the handle stays null.
    if (handle_ == nullptr) handle_ = OpenLibrary(fileName);
}

SLibrary::~SLibrary() {
    if (handle_ == nullptr) return;
    // Unloading takes the same lock as loading. Addresses got from Symbol must not be used after
    // this.
    const std::lock_guard<std::mutex> lock(LoaderMutex());
    dlclose(handle_);
}

void* SLibrary::Symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

}  // namespace kestrov
