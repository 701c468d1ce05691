// The FFmpeg-backed code lives in a module of its own, libkestrov_av.so, so
// that a process loads libavcodec and its hundred libraries only when it
// first needs them: --version, WAV to WAV and WAV to MP3 never do.
//
// Each layer lists its FFmpeg-backed entry points in one table of rows
// (acm/AvEntryPoints.h, engine/bindings/AvEntryPoints.h). From the same rows the
// module exports the real functions and the programs' static libraries
// define stand-ins of the same names: a stand-in loads the module on its
// first call and calls through, so that callers call the function by its
// own name and never know. Where the module cannot be loaded, a stand-in
// answers the row's absent result, as a build without the codec would.
//
// A row: X(Result, Name, (Parameters), (Arguments), Absent), the name as the
// declaration gives it inside the layer's namespace.
//
// Which sources form the module: every .cpp of acm/ and engine/ that includes
// an FFmpeg header itself (or acm/LibAv.h) goes into the module instead of
// its layer's static library; see acm/CMakeLists.txt.
#pragma once

namespace kestrov {

inline constexpr char kAvModuleName[] = "libkestrov_av.so";

// One exported entry point: the row's name and the function's address.
struct AvEntryPoint {
    const char* name;
    void* address;
};

// The module's table, ended by a row with a null name.
using AvEntryPointTable = const AvEntryPoint* (*)();
inline constexpr char kAvEntryPointTableName[] = "KestrovAvEntryPoints";

// The address of the entry point of that name, or null. Loads the module on
// the first call from any thread; a module that is missing is looked for
// again on the next call, one without the table stays refused.
void* FindAvEntryPoint(const char* name);

// For tests: load the module from fileName (a path, or a name looked up as
// usual) from now on. What was loaded before stays loaded.
void SetAvModuleForTesting(const char* fileName);

}  // namespace kestrov

// A stand-in of one row, defined in the layer's static library. Weak, so
// that a program linked with the real code as well (a test of it, through
// kestrov_av_code) takes the real one.
#define KESTROV_AV_STAND_IN(Result, Name, Parameters, Arguments, Absent) \
    __attribute__((weak)) Result Name Parameters {                       \
        void* const address = ::kestrov::FindAvEntryPoint(#Name);        \
        if (address == nullptr) return Absent;                           \
        return reinterpret_cast<decltype(&Name)>(address) Arguments;     \
    }

// The module's table row of one row.
#define KESTROV_AV_EXPORT(Result, Name, Parameters, Arguments, Absent) \
    ::kestrov::AvEntryPoint{#Name, reinterpret_cast<void*>(&Name)},
