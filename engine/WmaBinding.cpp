/*
 * Loads the WMA library on first use and hands out its reader and writer entry points, null when
 * the library or symbol cannot be had. Both outcomes are remembered, so each entry is looked up
 * once until the test hook resets it. One mutex guards the shared state.
 */
#include "engine/WmaBinding.h"

#include <memory>
#include <mutex>
#include <vector>

#include "support/Library.h"

namespace kestrov {

namespace {

struct Binding {
    bool tried = false;
    void* entry = nullptr;
};

struct Bindings {
    std::mutex mutex;
    std::string fileName = kWmaLibraryName;
    Binding reader;
    Binding writer;
    // Never closed: a reader's delivery thread may run code of the library
    // until the very end of the process.
    std::vector<std::unique_ptr<SLibrary>> loaded;
};

// Allocated and never deleted, so no static destructor unloads the libraries at exit.
Bindings& TheBindings() {
    static auto* bindings = new Bindings;
    return *bindings;
}

void* Bind(Binding Bindings::*which, const char* entryName) {
    Bindings& bindings = TheBindings();
    std::lock_guard<std::mutex> lock(bindings.mutex);
    Binding& binding = bindings.*which;
    if (!binding.tried) {
        // Set before loading, so a failed attempt is not repeated.
        binding.tried = true;
        auto library = std::make_unique<SLibrary>(bindings.fileName);
        if (library->IsLoaded()) {
            binding.entry = library->Symbol(entryName);
            bindings.loaded.push_back(std::move(library));
        }
    }
    return binding.entry;
}

}  // namespace

wma::CreateReaderEntry BindWmaReader() {
    return reinterpret_cast<wma::CreateReaderEntry>(Bind(&Bindings::reader, "WMAudioCreateReader"));
}

wma::CreateWriterEntry BindWmaWriter() {
    return reinterpret_cast<wma::CreateWriterEntry>(Bind(&Bindings::writer, "WMAudioCreateWriter"));
}

bool WmaLibraryPresent() {
    Bindings& bindings = TheBindings();
    // The name is copied so that the presence check runs outside the lock.
    std::string fileName;
    {
        std::lock_guard<std::mutex> lock(bindings.mutex);
        fileName = bindings.fileName;
    }
    return IsLibraryPresent(fileName);
}

// Libraries already loaded stay loaded, so entry points handed out earlier remain valid.
void SetWmaLibraryForTesting(const std::string& fileName) {
    Bindings& bindings = TheBindings();
    std::lock_guard<std::mutex> lock(bindings.mutex);
    bindings.fileName = fileName;
    bindings.reader = Binding{};
    bindings.writer = Binding{};
}

}  // namespace kestrov
