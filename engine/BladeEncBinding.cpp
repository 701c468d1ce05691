/*
 * Resolves the encoder library's functions by name into a record of typed pointers and offers one
 * binding shared by the whole process. A constant table ties each symbol name to the record member
 * that receives its address. FindAll walks that table and is handed to LibraryBinding as the
 * lookup step.
 */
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

// Each member gets its own instantiation, so the cast takes its type from the member itself.
// decltype yields a reference here, which has to be stripped first.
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
        // A missing optional entry is stored as null, so getInfoTag must be tested before use. A
        // missing required one stops the walk with the earlier members already filled.
        if (address == nullptr && row.required) return false;
        row.assign(entries, address);
    }
    return true;
}

}  // namespace

BladeEncBinding::BladeEncBinding(std::string libraryFile) : LibraryBinding(std::move(libraryFile), FindAll) {}


BladeEncBinding& BladeEncBinding::Shared() {
    // Never destroyed: a writer may still run while the process exits.
    static BladeEncBinding* const shared = new BladeEncBinding(kLibraryName);
    return *shared;
}

}  // namespace kestrov
