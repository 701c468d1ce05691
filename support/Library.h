// Finding and loading the libraries the program loads at run time.
#pragma once

#include <string>

namespace kestrov {

// The folder of the running program file, ending in "/".
std::string ProgramFileFolder();
// Where the program's own run-time libraries live: beside the program file in
// the build tree, PREFIX/lib/kestrov/ when installed. Ends in "/".
std::string ProgramLibraryFolder();
// True when fileName is in the program's library folder, on the loader's
// usual path, or in the current folder.
bool IsLibraryPresent(const std::string& fileName);

// dlopen(fileName, RTLD_NOW | RTLD_LOCAL) under one lock of ours for the
// whole process: rows that load libraries at once (one its codec module,
// another its encoder) take turns, as the loader's own lock has them do, in
// a way ThreadSanitizer sees.
void* OpenLibrary(const std::string& fileName);

// One loaded library: the program's library folder first, then the loader's
// path. Closed by the destructor.
class SLibrary {
public:
    explicit SLibrary(const std::string& fileName);
    ~SLibrary();
    SLibrary(const SLibrary&) = delete;
    SLibrary& operator=(const SLibrary&) = delete;

    bool IsLoaded() const { return handle_ != nullptr; }
    // The entry point, or null when the library lacks it.
    void* Symbol(const char* name) const;

private:
    void* handle_ = nullptr;
};

}  // namespace kestrov
