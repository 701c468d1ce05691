// The decoder object over libmpg123: one mpg123 handle per open input, fed
// through the chosen input module's read and seek operations.
#include <mpg123.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "xaudio.h"

// The state behind one XA_DecoderInfo. The public record is embedded here and its pointers aim at
// output and input, so the object must stay at its address, and callers see those two records
// change in place.
struct XA_DecoderPrivate {
    XA_DecoderInfo info{};
    XA_OutputBufferInfo output{};
    XA_InputInfo input{};
    XA_InputModule modules[XA_MAX_INPUT_MODULES]{};
    int moduleCount = 0;
    int module = -1;  // the chosen module's place in modules
    std::string name;
    void* inputHandle = nullptr;
    mpg123_handle* core = nullptr;
    // Zero or less counts as unknown: positions are then not capped and seeking is refused.
    int64_t inputSize = 0;
    unsigned positionShift = 0;  // input bytes >> positionShift = the records' unit
    bool ended = false;
    bool formatPending = false;  // the core changed format after the last call's bytes
};

namespace {

bool StartCore() {
    // The outcome is kept, so if the one initialisation fails, every later decoder_new fails too.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = mpg123_init() == MPG123_OK; });
    return started;
}

// The core's reads and seeks go to the input module.
ssize_t CoreRead(void* handle, void* buffer, size_t size) {
    auto* d = static_cast<XA_DecoderPrivate*>(handle);
    return static_cast<ssize_t>(d->modules[d->module].read(d->inputHandle, buffer, size));
}

off_t CoreSeek(void* handle, off_t offset, int whence) {
    auto* d = static_cast<XA_DecoderPrivate*>(handle);
    return static_cast<off_t>(d->modules[d->module].seek(d->inputHandle, offset, whence));
}

// Holds the byte offset within 0 and the known size before shifting, so a position never passes
// range.
uint32_t ToUnit(const XA_DecoderPrivate& d, int64_t bytes) {
    if (bytes < 0) bytes = 0;
    if (d.inputSize > 0 && bytes > d.inputSize) bytes = d.inputSize;
    return static_cast<uint32_t>(static_cast<uint64_t>(bytes) >> d.positionShift);
}

void UpdatePosition(XA_DecoderPrivate& d) {
    // At the end the position is set to range outright, wherever the core stopped in the stream,
    // so progress finishes exactly full.
    if (d.ended) {
        d.input.position = d.input.range;
        return;
    }
    const off_t at = mpg123_tell_stream(d.core);
    if (at >= 0) d.input.position = ToUnit(d, at);
}

void ReadFormat(XA_DecoderPrivate& d) {
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(d.core, &rate, &channels, &encoding) != MPG123_OK) return;
    // Fixed at 2 because ChooseOutputFormats lets the core produce nothing but signed 16-bit
    // samples. When the core cannot tell a format, the record keeps its earlier values.
    d.output.bytes_per_sample = 2;
    d.output.stereo = channels == 2 ? 1 : 0;
    d.output.sample_rate = static_cast<uint32_t>(rate);
}

// Every rate the core decodes, as 16-bit PCM in the stream's own channel count.
bool ChooseOutputFormats(mpg123_handle* core) {
    // Clears the core's default set first; otherwise encodings other than 16-bit would stay
    // allowed.
    if (mpg123_format_none(core) != MPG123_OK) return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        if (mpg123_format(core, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) return false;
    }
    return true;
}

// Works on a half-opened or already closed input too. The core goes first because its callbacks
// use inputHandle. The module and name are kept, so decoder_input_open can open the same input
// again.
void CloseInput(XA_DecoderPrivate& d) {
    if (d.core != nullptr) {
        mpg123_close(d.core);
        mpg123_delete(d.core);
        d.core = nullptr;
    }
    if (d.inputHandle != nullptr) {
        d.modules[d.module].close(d.inputHandle);
        d.inputHandle = nullptr;
    }
    d.ended = false;
    d.formatPending = false;
}

}  // namespace

extern "C" {

XA_EXPORT int decoder_new(XA_DecoderInfo** decoder) {
    if (decoder == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    *decoder = nullptr;
    if (!StartCore()) return XA_FAILURE;
    auto* d = new (std::nothrow) XA_DecoderPrivate;
    if (d == nullptr) return XA_ERROR_OUT_OF_MEMORY;
    d->info.output_buffer = &d->output;
    d->info.input = &d->input;
    d->info.hidden = d;
    *decoder = &d->info;
    return XA_SUCCESS;
}

XA_EXPORT int decoder_input_module_register(XA_DecoderInfo* decoder, XA_InputModule* module) {
    if (decoder == nullptr || module == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate& d = *decoder->hidden;
    if (d.moduleCount == XA_MAX_INPUT_MODULES) return XA_ERROR_OUT_OF_MEMORY;
    if (!module->accepts || !module->open || !module->read || !module->seek || !module->size || !module->close)
        return XA_ERROR_INVALID_PARAMETERS;
    // The id is the slot's index, which decoder_input_new accepts as module_id. It is set before
    // the copy so that both records carry it; later changes to the caller's record have no effect
    // here.
    module->id = d.moduleCount;
    d.modules[d.moduleCount] = *module;
    return d.moduleCount++;
}

XA_EXPORT int decoder_input_new(XA_DecoderInfo* decoder, const char* name, int module_id) {
    if (decoder == nullptr || name == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate& d = *decoder->hidden;
    // Has to precede the change of module, since CloseInput closes the handle through the module
    // that opened it.
    CloseInput(d);
    d.module = -1;
    decoder->name = nullptr;
    if (module_id == XA_INPUT_MODULE_AUTOSELECT) {
        // accepts answers 0 for yes, and the first module registered that does so wins, so the
        // order of registration decides between overlapping modules.
        for (int i = 0; i < d.moduleCount && d.module < 0; ++i)
            if (d.modules[i].accepts(name) == 0) d.module = i;
    } else if (module_id >= 0 && module_id < d.moduleCount && d.modules[module_id].accepts(name) == 0) {
        d.module = module_id;
    }
    if (d.module < 0) return XA_ERROR_NO_SUCH_MODULE;
    // An exception must not cross the C interface. Resetting module makes a following open report
    // XA_ERROR_NO_INPUT.
    try {
        d.name = name;
    } catch (const std::bad_alloc&) {
        d.module = -1;
        return XA_ERROR_OUT_OF_MEMORY;
    }
    // Points into d.name, so it holds until the next decoder_input_new or decoder_delete.
    decoder->name = d.name.c_str();
    return XA_SUCCESS;
}

XA_EXPORT int decoder_input_open(XA_DecoderInfo* decoder) {
    if (decoder == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate& d = *decoder->hidden;
    if (d.module < 0) return XA_ERROR_NO_INPUT;
    CloseInput(d);
    d.output = XA_OutputBufferInfo{};
    d.input = XA_InputInfo{};

    const XA_InputModule& module = d.modules[d.module];
    if (module.open(d.name.c_str(), &d.inputHandle) != XA_SUCCESS) {
        // Whatever a failed open left in the handle is dropped, so CloseInput will not close an
        // input that never opened.
        d.inputHandle = nullptr;
        return XA_ERROR_OPEN_FAILED;
    }
    d.inputSize = module.size(d.inputHandle);
    // Finds the smallest shift that fits the size into 32 bits. For 10 GiB, a shift of 1 gives
    // 5368709120, still too large; a shift of 2 gives 2684354560, so one unit is 4 bytes.
    d.positionShift = 0;
    while (d.inputSize > 0 && (static_cast<uint64_t>(d.inputSize) >> d.positionShift) > UINT32_MAX) ++d.positionShift;
    d.input.range = d.inputSize > 0 ? ToUnit(d, d.inputSize) : UINT32_MAX;

    int error = MPG123_OK;
    d.core = mpg123_new(nullptr, &error);
    if (d.core == nullptr) {
        CloseInput(d);
        return XA_ERROR_OUT_OF_MEMORY;
    }
    // Quiet, gapless where an Info/LAME tag tells the encoder's delay and padding.
    const bool configured = mpg123_param(d.core, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0) == MPG123_OK &&
        ChooseOutputFormats(d.core) && mpg123_replace_reader_handle(d.core, CoreRead, CoreSeek, nullptr) == MPG123_OK &&
        mpg123_open_handle(d.core, &d) == MPG123_OK;
    if (!configured) {
        CloseInput(d);
        return XA_FAILURE;
    }
    // Reading up to the first frame tells the format, and refuses what is not MPEG audio.
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(d.core, &rate, &channels, &encoding) != MPG123_OK) {
        CloseInput(d);
        d.input = XA_InputInfo{};
        return XA_ERROR_NOT_MPEG_AUDIO;
    }
    ReadFormat(d);
    UpdatePosition(d);
    return XA_SUCCESS;
}

XA_EXPORT int decoder_input_close(XA_DecoderInfo* decoder) {
    if (decoder == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    CloseInput(*decoder->hidden);
    return XA_SUCCESS;
}

XA_EXPORT int decoder_delete(XA_DecoderInfo* decoder) {
    if (decoder == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate* d = decoder->hidden;
    // The decoder pointer lies inside d, so the caller's record and its name are gone after the
    // delete.
    CloseInput(*d);
    delete d;
    return XA_SUCCESS;
}

// The buffer needs room for XA_DECODE_MAX_BYTES whatever the format. output.size tells how much
// was filled, and is 0 on failure.
XA_EXPORT int decoder_decode(XA_DecoderInfo* decoder, void* buffer) {
    if (decoder == nullptr || buffer == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate& d = *decoder->hidden;
    d.output.size = 0;
    if (d.core == nullptr) return XA_ERROR_NO_INPUT;
    if (d.ended) return XA_ERROR_INPUT_EOF;
    // The previous call's bytes were still in the old format; the record switches now, ahead of
    // the first bytes in the new one.
    if (d.formatPending) {
        ReadFormat(d);
        d.formatPending = false;
    }

    size_t done = 0;
    const int result = mpg123_read(d.core, static_cast<unsigned char*>(buffer), XA_DECODE_MAX_BYTES, &done);
    if (done > XA_DECODE_MAX_BYTES) done = 0;  // never: the core writes at most what it was given
    d.output.size = static_cast<uint32_t>(done);
    switch (result) {
    case MPG123_OK: break;
    case MPG123_NEW_FORMAT:
        // Bytes already written this call are in the old format; the record
        // changes with the next call's bytes.
        if (done == 0) {
            ReadFormat(d);
        } else {
            d.formatPending = true;
        }
        break;
    case MPG123_DONE:
    case MPG123_NEED_MORE:  // the input module has nothing more to give
        d.ended = true;
        break;
    // Bytes decoded before the error are still delivered as a success; XA_ERROR_BAD_FRAME appears
    // only when a call yields none. ended stays false, so the caller may go on decoding.
    default: UpdatePosition(d); return done != 0 ? XA_SUCCESS : XA_ERROR_BAD_FRAME;
    }
    UpdatePosition(d);
    // Last bytes are not lost: if the core reports the end along with 1000 bytes, this call
    // succeeds with size 1000 and the next returns XA_ERROR_INPUT_EOF.
    if (d.ended && done == 0) return XA_ERROR_INPUT_EOF;
    return XA_SUCCESS;
}

XA_EXPORT int decoder_input_seek_to_position(XA_DecoderInfo* decoder, uint32_t position) {
    if (decoder == nullptr) return XA_ERROR_INVALID_PARAMETERS;
    XA_DecoderPrivate& d = *decoder->hidden;
    if (d.core == nullptr) return XA_ERROR_NO_INPUT;
    if (d.inputSize <= 0 || d.input.range == 0) return XA_FAILURE;
    // The scan parses the frames through to the end, so the length below is counted and not
    // estimated from the bitrate.
    if (mpg123_scan(d.core) != MPG123_OK) return XA_FAILURE;
    const off_t samples = mpg123_length(d.core);
    if (samples < 0) return XA_FAILURE;
    const uint32_t at = position > d.input.range ? d.input.range : position;
    // The position is taken as a share of the samples, not as a byte offset: with range 4000,
    // position 1000 in 1000000 samples gives sample 250000. The product is formed in double
    // because it could overflow off_t.
    const auto target = static_cast<off_t>(static_cast<double>(samples) * at / d.input.range);
    if (mpg123_seek(d.core, target, SEEK_SET) < 0) return XA_FAILURE;
    // Lets decoding resume after the end was reached. The position is then read back from the
    // core, so it may differ from the one asked for.
    d.ended = false;
    UpdatePosition(d);
    return XA_SUCCESS;
}

}  // extern "C"
