#include "engine/bindings/WmaBinding.h"

#include <memory>
#include <mutex>
#include <vector>

#include "engine/bindings/LibraryBinding.h"
#include "support/Library.h"

namespace kestrov {

namespace {

struct WmaReaderEntryPoints {
    wma::CreateReaderEntry createReader = nullptr;
};
struct WmaWriterEntryPoints {
    wma::CreateWriterEntry createWriter = nullptr;
};

// The reader and the writer are bound apart: a library with one of them
// still serves that one.
constexpr EntryPointRow<WmaReaderEntryPoints> kReaderEntryPoints[] = {
    {"WMAudioCreateReader", true, AssignEntryPoint<WmaReaderEntryPoints, &WmaReaderEntryPoints::createReader>},
};
constexpr EntryPointRow<WmaWriterEntryPoints> kWriterEntryPoints[] = {
    {"WMAudioCreateWriter", true, AssignEntryPoint<WmaWriterEntryPoints, &WmaWriterEntryPoints::createWriter>},
};

bool FindReader(const SLibrary& library, WmaReaderEntryPoints& entries) {
    return FindEntryPoints<WmaReaderEntryPoints>(library, kReaderEntryPoints, entries);
}
bool FindWriter(const SLibrary& library, WmaWriterEntryPoints& entries) {
    return FindEntryPoints<WmaWriterEntryPoints>(library, kWriterEntryPoints, entries);
}

// The reader's and the writer's bindings of one library file, each on the
// engine's one binding rule: a missing library is looked for again on the
// next file, one without the entry point stays refused.
struct Bindings {
    explicit Bindings(const std::string& name) : fileName(name), reader(name, FindReader), writer(name, FindWriter) {}
    std::string fileName;
    LibraryBinding<WmaReaderEntryPoints> reader;
    LibraryBinding<WmaWriterEntryPoints> writer;
};

struct Current {
    std::mutex mutex;
    Bindings* bindings = new Bindings(kWmaLibraryName);
    // Replaced bindings are kept, never closed: a reader's delivery thread
    // may run code of a library until the very end of the process.
    std::vector<Bindings*> replaced;
};

Current& TheCurrent() {
    static auto* current = new Current;
    return *current;
}

Bindings& CurrentBindings() {
    Current& current = TheCurrent();
    std::lock_guard<std::mutex> lock(current.mutex);
    return *current.bindings;
}

}  // namespace

wma::CreateReaderEntry BindWmaReader() {
    const WmaReaderEntryPoints* entries = CurrentBindings().reader.Bind();
    return entries ? entries->createReader : nullptr;
}

wma::CreateWriterEntry BindWmaWriter() {
    const WmaWriterEntryPoints* entries = CurrentBindings().writer.Bind();
    return entries ? entries->createWriter : nullptr;
}

bool WmaLibraryPresent() {
    return IsLibraryPresent(CurrentBindings().fileName);
}

void SetWmaLibraryForTesting(const std::string& fileName) {
    Current& current = TheCurrent();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.replaced.push_back(current.bindings);
    current.bindings = new Bindings(fileName);
}

}  // namespace kestrov
