// A system library that the program calls by its functions' own names but
// loads only when one of them is first called, so that a process that never
// encodes Vorbis never maps libvorbisenc. Each library's entry points are
// rows of KESTROV_LAZY_ENTRY in one file of the layer that calls them; the
// library itself is not linked.
#pragma once

#include <mutex>

namespace kestrov {

class LazyLibrary {
public:
    // fileName: the library's ABI name as the loader knows it ("libsoxr.so.0").
    explicit LazyLibrary(const char* fileName) : fileName_(fileName) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The entry point, or null when the library or the name is missing. The
    // first call from any thread loads the library; it stays loaded, since
    // objects made by it live until the process ends.
    void* Symbol(const char* name);

private:
    const char* fileName_;
    std::once_flag loaded_;
    void* handle_ = nullptr;
};

}  // namespace kestrov

// One entry point of Library (a function returning a LazyLibrary&) under the
// name and parameters its header declares, so that the compiler checks the
// row against the declaration. Where the library cannot be loaded the
// function answers Absent (empty for void), the library's own failure.
#define KESTROV_LAZY_ENTRY(Library, Result, Name, Parameters, Arguments, Absent)                     \
    extern "C" Result Name Parameters {                                                              \
        static const auto address = reinterpret_cast<Result(*) Parameters>(Library().Symbol(#Name)); \
        if (address == nullptr) return Absent;                                                       \
        return address Arguments;                                                                    \
    }
