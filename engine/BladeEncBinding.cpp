#include "engine/BladeEncBinding.h"

#include <type_traits>

#include "support/Library.h"

namespace kestrov {

namespace {

// One row per entry point: its name, and how its address lands in the record.
struct EntryPointRow {
    const char* name;
    bool required;
    void (*assign)(BladeEncEntryPoints& entries, void* address);
};

template <auto Member>
void Assign(BladeEncEntryPoints& entries, void* address) {
    entries.*Member = reinterpret_cast<std::remove_reference_t<decltype(entries.*Member)>>(address);
}

constexpr EntryPointRow kEntryPoints[] = {
    {"beInitStream", true, Assign<&BladeEncEntryPoints::initStream>},
    {"beEncodeChunk", true, Assign<&BladeEncEntryPoints::encodeChunk>},
    {"beDeinitStream", true, Assign<&BladeEncEntryPoints::deinitStream>},
    {"beCloseStream", true, Assign<&BladeEncEntryPoints::closeStream>},
    {"beVersion", true, Assign<&BladeEncEntryPoints::version>},
    {"beGetInfoTag", false, Assign<&BladeEncEntryPoints::getInfoTag>},
};

bool FindAll(const SLibrary& library, BladeEncEntryPoints& entries) {
    for (const EntryPointRow& row : kEntryPoints) {
        void* address = library.Symbol(row.name);
        if (address == nullptr && row.required) return false;
        row.assign(entries, address);
    }
    return true;
}

}  // namespace

BladeEncBinding::BladeEncBinding(std::string libraryFile) : libraryFile_(std::move(libraryFile)) {}

BladeEncBinding::BladeEncBinding(const BladeEncEntryPoints& entries) : entries_(entries), state_(State::kBound) {}

BladeEncBinding::~BladeEncBinding() = default;

BladeEncBinding& BladeEncBinding::Shared() {
    // Never destroyed: a writer may still run while the process exits.
    static BladeEncBinding* const shared = new BladeEncBinding(kLibraryName);
    return *shared;
}

const BladeEncEntryPoints* BladeEncBinding::Bind() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (state_ == State::kNotLoaded) {
        auto library = std::make_unique<SLibrary>(libraryFile_);
        if (!library->IsLoaded()) return nullptr;
        if (FindAll(*library, entries_)) {
            library_ = std::move(library);
            state_ = State::kBound;
        } else {
            entries_ = BladeEncEntryPoints{};
            state_ = State::kIncomplete;  // the library closes here
        }
    }
    return state_ == State::kBound ? &entries_ : nullptr;
}

}  // namespace kestrov
