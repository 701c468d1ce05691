// The binding of the MP3 decoder library, libxaudio.so, loaded at run time:
// its nine entry points, looked up by name in a fixed order.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "codecs/xaudio/xaudio.h"

namespace kestrov {

class SLibrary;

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

// The names, in the order they are looked up.
inline constexpr std::array<const char*, 9> kXaudioEntryPointNames{
    "decoder_new",         "file_input_module_register", "decoder_input_module_register",
    "decoder_input_new",   "decoder_input_open",         "decoder_input_close",
    "decoder_delete",      "decoder_decode",             "decoder_input_seek_to_position",
};

// Loads its library on first use and keeps it until the binding is destroyed.
// A library that cannot be loaded is looked for again on the next Bind; one
// that loads but lacks an entry point stays refused for good.
class XaudioBinding {
public:
    static constexpr const char* kLibraryName = "libxaudio.so";

    // libraryFile: a bare name is looked for in the program's library folder
    // first, then on the loader's path; a path with a "/" is loaded as it is.
    explicit XaudioBinding(std::string libraryFile = kLibraryName);
    ~XaudioBinding();
    XaudioBinding(const XaudioBinding&) = delete;
    XaudioBinding& operator=(const XaudioBinding&) = delete;

    // The binding of libxaudio.so that every MP3 reader shares; loaded until the process ends.
    static XaudioBinding& Shared();

    // The entry points, or null when the library is missing or incomplete.
    // Safe from any thread; the answer stays valid while the binding lives.
    const XaudioEntryPoints* Bind();

private:
    enum class State { kNotLoaded, kBound, kIncomplete };

    std::mutex mutex_;
    const std::string libraryFile_;
    std::unique_ptr<SLibrary> library_;
    XaudioEntryPoints entries_{};
    State state_ = State::kNotLoaded;
};

}  // namespace kestrov
