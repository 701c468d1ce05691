// The module that holds the Qt calls a run may make (libkestrov_qt.so):
// loaded by the first call that needs it and kept for the process, so that a
// run that makes none loads no Qt.
#pragma once

namespace kestrov {

// The module's entry point of that name; null when the module or the entry is missing.
void* QtModuleEntry(const char* name);

}  // namespace kestrov
