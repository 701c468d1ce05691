/*
 * Ties the MP3 decoder library's functions to the typed pointers of XaudioEntryPoints: each table
 * row pairs a symbol name with the function that fills one member. FindAll runs that table over a
 * loaded library, the constructor hands it to the base class together with the file name, and
 * Shared gives out one binding for the whole process.
 */
#include "engine/bindings/XaudioBinding.h"

#include "support/Library.h"

namespace kestrov {

namespace {

using Row = EntryPointRow<XaudioEntryPoints>;
// One function per member pointer, so a row carries its destination as a template argument.
// Nothing ties the symbol's name to that member, so the two must be matched by hand.
template <auto Member>
constexpr auto kAssign = AssignEntryPoint<XaudioEntryPoints, Member>;

// All required, looked up in this order.
constexpr Row kEntryPoints[] = {
    {"decoder_new", true, kAssign<&XaudioEntryPoints::decoderNew>},
    {"file_input_module_register", true, kAssign<&XaudioEntryPoints::fileInputModuleRegister>},
    {"decoder_input_module_register", true, kAssign<&XaudioEntryPoints::decoderInputModuleRegister>},
    {"decoder_input_new", true, kAssign<&XaudioEntryPoints::decoderInputNew>},
    {"decoder_input_open", true, kAssign<&XaudioEntryPoints::decoderInputOpen>},
    {"decoder_input_close", true, kAssign<&XaudioEntryPoints::decoderInputClose>},
    {"decoder_delete", true, kAssign<&XaudioEntryPoints::decoderDelete>},
    {"decoder_decode", true, kAssign<&XaudioEntryPoints::decoderDecode>},
    {"decoder_input_seek_to_position", true, kAssign<&XaudioEntryPoints::decoderInputSeekToPosition>},
};

bool FindAll(const SLibrary& library, XaudioEntryPoints& entries) {
    return FindEntryPoints<XaudioEntryPoints>(library, kEntryPoints, entries);
}

}  // namespace

XaudioBinding::XaudioBinding(std::string libraryFile) : LibraryBinding(std::move(libraryFile), FindAll) {}

// The local static is set up once, even when several threads make the first call together.
XaudioBinding& XaudioBinding::Shared() {
    // Never destroyed: a reader may still run while the process exits.
    static XaudioBinding* const shared = new XaudioBinding(kLibraryName);
    return *shared;
}

}  // namespace kestrov
