// A stand-in for libxaudio.so with the same entry points, built in variants:
//   XAUDIO_STUB_OMIT=N    lacks entry point N of the binding's names table
//   XAUDIO_STUB_STALLING  decodes nothing, ever, and never reaches the end
#include <new>

#include "codecs/xaudio/xaudio.h"

#ifndef XAUDIO_STUB_OMIT
// -1 equals none of the numbers tested below, so by default every entry point is built.
#define XAUDIO_STUB_OMIT -1
#endif

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One allocation holds the decoder record and the two records it points to. info must stay the
// first member, because decoder_new hands out its address and decoder_delete casts that address
// back to the whole struct.
struct StubDecoder {
    XA_DecoderInfo info{};
    XA_OutputBufferInfo output{0, 2, 1, 44100};
    XA_InputInfo input{0, 1000};
};

}  // namespace

#if XAUDIO_STUB_OMIT != 0
STUB_EXPORT int decoder_new(XA_DecoderInfo** decoder) {
    auto* d = new StubDecoder;
    d->info.output_buffer = &d->output;
    d->info.input = &d->input;
    *decoder = &d->info;
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 1
STUB_EXPORT int file_input_module_register(XA_InputModule* module) {
    *module = XA_InputModule{};
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 2
STUB_EXPORT int decoder_input_module_register(XA_DecoderInfo*, XA_InputModule*) {
    return 0;
}
#endif
#if XAUDIO_STUB_OMIT != 3
STUB_EXPORT int decoder_input_new(XA_DecoderInfo*, const char*, int) {
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 4
STUB_EXPORT int decoder_input_open(XA_DecoderInfo*) {
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 5
STUB_EXPORT int decoder_input_close(XA_DecoderInfo*) {
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 6
STUB_EXPORT int decoder_delete(XA_DecoderInfo* decoder) {
    delete reinterpret_cast<StubDecoder*>(decoder);
    return XA_SUCCESS;
}
#endif
#if XAUDIO_STUB_OMIT != 7
STUB_EXPORT int decoder_decode(XA_DecoderInfo* decoder, void*) {
    decoder->output_buffer->size = 0;
#ifdef XAUDIO_STUB_STALLING
    // Position is left where it was, so a caller that waits for the input to advance or end sees
    // neither, just this error on each call.
    return XA_ERROR_BAD_FRAME;
#else
    // Moving position up to range makes the input look fully read, in step with the end-of-input
    // result on the very first call.
    decoder->input->position = decoder->input->range;
    return XA_ERROR_INPUT_EOF;
#endif
}
#endif
#if XAUDIO_STUB_OMIT != 8
STUB_EXPORT int decoder_input_seek_to_position(XA_DecoderInfo*, unsigned) {
    return XA_FAILURE;
}
#endif
