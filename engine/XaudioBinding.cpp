#include "engine/XaudioBinding.h"

#include "support/Library.h"

namespace kestrov {

namespace {

// Looks up kXaudioEntryPointNames[index] into entry; false when it is missing.
template <typename Function>
bool Find(const SLibrary& library, std::size_t index, Function& entry) {
    entry = reinterpret_cast<Function>(library.Symbol(kXaudioEntryPointNames[index]));
    return entry != nullptr;
}

// Stops at the first missing name, in the order of the names table.
bool FindAll(const SLibrary& library, XaudioEntryPoints& e) {
    return Find(library, 0, e.decoderNew) && Find(library, 1, e.fileInputModuleRegister) &&
           Find(library, 2, e.decoderInputModuleRegister) && Find(library, 3, e.decoderInputNew) &&
           Find(library, 4, e.decoderInputOpen) && Find(library, 5, e.decoderInputClose) &&
           Find(library, 6, e.decoderDelete) && Find(library, 7, e.decoderDecode) &&
           Find(library, 8, e.decoderInputSeekToPosition);
}

}  // namespace

XaudioBinding::XaudioBinding(std::string libraryFile) : LibraryBinding(std::move(libraryFile), FindAll) {}

// The static's initialiser runs once even when several threads make the first call together, so
// they all get the same object.
XaudioBinding& XaudioBinding::Shared() {
    // Never destroyed: a reader may still run while the process exits.
    static XaudioBinding* const shared = new XaudioBinding(kLibraryName);
    return *shared;
}

}  // namespace kestrov
