/*
 * Ties the encoder's exported names to the fields of BladeEncEntryPoints. The base class calls
 * FindAll under its lock, at the first Bind that manages to load the library, and later calls
 * reuse the filled record.
 */
#include "engine/bindings/BladeEncBinding.h"

#include "support/Library.h"

namespace kestrov {

namespace {

using Row = EntryPointRow<BladeEncEntryPoints>;
template <auto Member>
constexpr auto kAssign = AssignEntryPoint<BladeEncEntryPoints, Member>;

// Only a missing required row ends the lookup. Without beGetInfoTag the binding still succeeds and
// getInfoTag is null, so test it before calling.
constexpr Row kEntryPoints[] = {
    {"beInitStream", true, kAssign<&BladeEncEntryPoints::initStream>},
    {"beEncodeChunk", true, kAssign<&BladeEncEntryPoints::encodeChunk>},
    {"beDeinitStream", true, kAssign<&BladeEncEntryPoints::deinitStream>},
    {"beCloseStream", true, kAssign<&BladeEncEntryPoints::closeStream>},
    {"beVersion", true, kAssign<&BladeEncEntryPoints::version>},
    {"beGetInfoTag", false, kAssign<&BladeEncEntryPoints::getInfoTag>},
};

bool FindAll(const SLibrary& library, BladeEncEntryPoints& entries) {
    return FindEntryPoints<BladeEncEntryPoints>(library, kEntryPoints, entries);
}

}  // namespace

BladeEncBinding::BladeEncBinding(std::string libraryFile) : LibraryBinding(std::move(libraryFile), FindAll) {}

BladeEncBinding& BladeEncBinding::Shared() {
    // Never destroyed: a writer may still run while the process exits.
    static BladeEncBinding* const shared = new BladeEncBinding(kLibraryName);
    return *shared;
}

}  // namespace kestrov
