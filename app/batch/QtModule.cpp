#include "app/batch/QtModule.h"

#include <memory>
#include <mutex>

#include "support/Library.h"

namespace kestrov {

void* QtModuleEntry(const char* name) {
    static std::once_flag once;
    static std::unique_ptr<SLibrary> module;
    std::call_once(once, [] { module = std::make_unique<SLibrary>("libkestrov_qt.so"); });
    return module->IsLoaded() ? module->Symbol(name) : nullptr;
}

}  // namespace kestrov
