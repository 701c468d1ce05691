#include "app/batch/QtModule.h"

#include <memory>
#include <mutex>

#include "support/Library.h"

namespace kestrov {

void* QtModuleEntry(const char* name) {
    // Kept until the process ends, never closed: Qt's own objects (a
    // translator, its caches) live until then.
    static std::once_flag once;
    static SLibrary* module = nullptr;
    std::call_once(once, [] { module = new SLibrary("libkestrov_qt.so"); });
    return module->IsLoaded() ? module->Symbol(name) : nullptr;
}

}  // namespace kestrov
