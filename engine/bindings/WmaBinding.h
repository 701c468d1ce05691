// The engine's hold on the Windows Media Audio library (libwmaudsdk.so):
// the reader's and the writer's entry points, each bound separately on first
// use (by the same rule as the other two libraries) and kept until the
// process ends.
#pragma once

#include <string>

#include "codecs/wmaudsdk/wmaudsdk.h"

namespace kestrov {

inline constexpr char kWmaLibraryName[] = "libwmaudsdk.so";

// The entry point, or null when the library or the entry point is missing.
// A library that is missing is looked for again on the next call (one
// installed while the program runs is found for the next file); one that
// loads without the entry point stays refused.
wma::CreateReaderEntry BindWmaReader();
wma::CreateWriterEntry BindWmaWriter();

// Whether WMA can be read and written: the library is in the program's
// library folder, on the loader's path or in the current folder.
bool WmaLibraryPresent();

// For tests: bind from fileName (a path, or a name looked up as usual) from
// now on, forgetting both bindings. What was bound before stays loaded.
void SetWmaLibraryForTesting(const std::string& fileName);

}  // namespace kestrov
