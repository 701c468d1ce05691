#include "acm/AvModule.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/Library.h"

namespace kestrov {
namespace {

// The module's hold: loaded once and kept until the process ends, since
// streams and readers made by it may outlive anything that would close it.
struct AvModule {
    std::mutex mutex;
    std::string fileName = kAvModuleName;
    std::vector<std::unique_ptr<SLibrary>> loaded;  // the current one last
    const AvEntryPoint* table = nullptr;
    bool refused = false;
};

AvModule& Module() {
    static AvModule* const module = new AvModule;  // never destroyed: see above
    return *module;
}

}  // namespace

void* FindAvEntryPoint(const char* name) {
    AvModule& module = Module();
    const std::lock_guard<std::mutex> lock(module.mutex);
    if (module.table == nullptr && !module.refused) {
        auto library = std::make_unique<SLibrary>(module.fileName);
        if (!library->IsLoaded()) return nullptr;
        const auto entryPoints = reinterpret_cast<AvEntryPointTable>(library->Symbol(kAvEntryPointTableName));
        module.table = entryPoints != nullptr ? entryPoints() : nullptr;
        module.refused = module.table == nullptr;
        module.loaded.push_back(std::move(library));
    }
    if (module.table == nullptr) return nullptr;
    for (const AvEntryPoint* row = module.table; row->name != nullptr; ++row)
        if (std::strcmp(row->name, name) == 0) return row->address;
    return nullptr;
}

void SetAvModuleForTesting(const char* fileName) {
    AvModule& module = Module();
    const std::lock_guard<std::mutex> lock(module.mutex);
    module.fileName = fileName;
    module.table = nullptr;
    module.refused = false;
}

}  // namespace kestrov
