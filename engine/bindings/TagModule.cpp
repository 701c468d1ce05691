#include "engine/bindings/TagModule.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "support/Library.h"

namespace kestrov {

void* FindTagEntryPoint(const char* name) {
    // Loaded once and kept until the process ends: never destroyed, so that
    // no row's late call meets a closed module.
    static std::mutex* const mutex = new std::mutex;
    static SLibrary* module = nullptr;
    static const AvEntryPoint* table = nullptr;
    const std::lock_guard<std::mutex> lock(*mutex);
    if (table == nullptr) {
        if (module == nullptr) {
            auto library = std::make_unique<SLibrary>(kTagModuleName);
            if (!library->IsLoaded()) return nullptr;
            module = library.release();
        }
        const auto entryPoints = reinterpret_cast<AvEntryPointTable>(module->Symbol(kTagEntryPointTableName));
        table = entryPoints != nullptr ? entryPoints() : nullptr;
        if (table == nullptr) return nullptr;
    }
    for (const AvEntryPoint* row = table; row->name != nullptr; ++row)
        if (std::strcmp(row->name, name) == 0) return row->address;
    return nullptr;
}

}  // namespace kestrov
