// The binding of the MP3 encoder library, libbladeenc.so, loaded at run time:
// five entry points that must all be there, and one optional one (the Info
// tag) that older builds of the library may lack.
#pragma once

#include <string>

#include "codecs/bladeenc/bladeenc.h"
#include "engine/bindings/LibraryBinding.h"

namespace kestrov {

struct BladeEncEntryPoints {
    BE_ERR (*initStream)
    (const BE_CONFIG* config, std::uint32_t* samples, std::uint32_t* bufferSize, HBE_STREAM* stream);
    BE_ERR (*encodeChunk)
    (HBE_STREAM stream, std::uint32_t samples, const void* pcm, std::uint8_t* output, std::uint32_t* outputBytes);
    BE_ERR (*deinitStream)(HBE_STREAM stream, std::uint8_t* output, std::uint32_t* outputBytes);
    BE_ERR (*closeStream)(HBE_STREAM stream);
    void (*version)(BE_VERSION* version);
    // Optional: null when the library has none; the file then keeps the tag's placeholder.
    BE_ERR (*getInfoTag)(HBE_STREAM stream, std::uint8_t* output, std::uint32_t size, std::uint32_t* tagBytes);
};

// Loads its library on first use and keeps it until the binding is destroyed.
// A library that cannot be loaded is looked for again on the next Bind (so a
// library installed while the program runs is found for the next file); one
// that loads but lacks a required entry point stays refused for good.
class BladeEncBinding : public LibraryBinding<BladeEncEntryPoints> {
public:
    static constexpr const char* kLibraryName = "libbladeenc.so";

    explicit BladeEncBinding(std::string libraryFile = kLibraryName);
    explicit BladeEncBinding(const BladeEncEntryPoints& entries) : LibraryBinding(entries) {}

    // The binding of libbladeenc.so that every MP3 writer shares; loaded until the process ends.
    static BladeEncBinding& Shared();
};

}  // namespace kestrov
