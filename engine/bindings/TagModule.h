// TagLib and the tag copy over it live in a module of their own,
// libkestrov_tags.so, loaded by the first row that has tags to copy, so that
// a process whose rows carry none (or --version) never maps TagLib and its
// thousands of symbols. The rows and stand-ins follow acm/AvModule.h.
#pragma once

#include "acm/AvModule.h"

namespace kestrov {

inline constexpr char kTagModuleName[] = "libkestrov_tags.so";
inline constexpr char kTagEntryPointTableName[] = "KestrovTagEntryPoints";

// The address of the module's entry point of that name, or null. Loads the
// module on the first call from any thread; one that is missing is looked
// for again on the next call.
void* FindTagEntryPoint(const char* name);

}  // namespace kestrov

// The module's rows: X(Result, Name, (Parameters), (Arguments), Absent).
#define KESTROV_TAG_ENTRY_POINTS(X)                                                                                  \
    X(bool, CopyTags,                                                                                                \
      (const std::string& sourcePath, const std::string& outputPath, const std::string& targetExtension,             \
       const TagOptions& options, const TagFieldValues* measured, bool* outputDamaged, std::size_t* sourcePictures), \
      (sourcePath, outputPath, targetExtension, options, measured, outputDamaged, sourcePictures), false)            \
    X(bool, StripTags, (const std::string& outputPath, const std::string& targetExtension, bool* outputDamaged),     \
      (outputPath, targetExtension, outputDamaged), false)                                                           \
    X(TagFieldValues, ReadSourceFields, (const std::string& sourcePath), (sourcePath), TagFieldValues())

// A stand-in of one row, in the engine's static library; weak, so that a
// program linked with the real code (a test of it) takes the real one.
#define KESTROV_TAG_STAND_IN(Result, Name, Parameters, Arguments, Absent) \
    __attribute__((weak)) Result Name Parameters {                        \
        void* const address = ::kestrov::FindTagEntryPoint(#Name);        \
        if (address == nullptr) return Absent;                            \
        return reinterpret_cast<decltype(&Name)>(address) Arguments;      \
    }
