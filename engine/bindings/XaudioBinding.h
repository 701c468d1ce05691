// The binding of the MP3 decoder library, libxaudio.so, loaded at run time:
// its nine entry points, all required (their table is in XaudioBinding.cpp).
#pragma once

#include <string>

#include "codecs/xaudio/xaudio.h"
#include "engine/bindings/LibraryBinding.h"

namespace kestrov {

struct XaudioEntryPoints {
    int (*decoderNew)(XA_DecoderInfo** decoder);
    int (*fileInputModuleRegister)(XA_InputModule* module);
    int (*decoderInputModuleRegister)(XA_DecoderInfo* decoder, XA_InputModule* module);
    int (*decoderInputNew)(XA_DecoderInfo* decoder, const char* name, int moduleId);
    int (*decoderInputOpen)(XA_DecoderInfo* decoder);
    int (*decoderInputClose)(XA_DecoderInfo* decoder);
    int (*decoderDelete)(XA_DecoderInfo* decoder);
    int (*decoderDecode)(XA_DecoderInfo* decoder, void* buffer);
    int (*decoderInputSeekToPosition)(XA_DecoderInfo* decoder, std::uint32_t position);
};

class XaudioBinding : public LibraryBinding<XaudioEntryPoints> {
public:
    static constexpr const char* kLibraryName = "libxaudio.so";

    explicit XaudioBinding(std::string libraryFile = kLibraryName);

    // The binding of libxaudio.so that every MP3 reader shares; loaded until the process ends.
    static XaudioBinding& Shared();
};

}  // namespace kestrov
