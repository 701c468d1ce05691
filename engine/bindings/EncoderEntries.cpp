// The Ogg Vorbis and Opus writers' entry points: libvorbisenc, libvorbis,
// libogg and libopusenc (with libopus under it) are loaded by the first
// writer of their kind, so that a run to another target never maps them.
#include <cstdarg>

#include <ogg/ogg.h>
#include <opus/opusenc.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include "support/LazyLibrary.h"

namespace {

// A function-local static is built on the first call, under the language's once-only guard, so the
// rows below that name Ogg share one object and nothing is constructed at program start.
kestrov::LazyLibrary& Ogg() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_OGG);
    return library;
}

kestrov::LazyLibrary& Vorbis() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_VORBIS);
    return library;
}

// Kept apart from Vorbis because vorbis_encode_init_vbr is exported by libvorbisenc, while the
// other vorbis rows come from libvorbis; a row must name the accessor of the library that holds
// its symbol.
kestrov::LazyLibrary& VorbisEnc() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_VORBISENC);
    return library;
}

// Serves the ope_ rows and also ope_encoder_ctl, which is written out by hand at the end since a
// row's fixed argument list cannot forward variadic arguments.
kestrov::LazyLibrary& OpusEnc() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_OPUSENC);
    return library;
}

}  // namespace

// A row's last argument is its result when the real function is absent; it is empty for void
// functions. The page calls give 0, their usual answer for no page ready, so a loop that drains
// pages ends. vorbis_analysis_blockout and vorbis_bitrate_flushpacket give -1, which counts as
// true, so loops over them must compare with 1. vorbis_analysis_buffer gives null, to be checked
// before samples are stored. The encoder creation row uses a comma expression: it first stores
// OPE_UNIMPLEMENTED through error, if that is not null, then yields null.
KESTROV_LAZY_ENTRY(Ogg, int, ogg_stream_init, (ogg_stream_state * stream, int serial), (stream, serial), -1)
KESTROV_LAZY_ENTRY(Ogg, int, ogg_stream_clear, (ogg_stream_state * stream), (stream), -1)
KESTROV_LAZY_ENTRY(Ogg, int, ogg_stream_packetin, (ogg_stream_state * stream, ogg_packet* packet), (stream, packet), -1)
KESTROV_LAZY_ENTRY(Ogg, int, ogg_stream_pageout, (ogg_stream_state * stream, ogg_page* page), (stream, page), 0)
KESTROV_LAZY_ENTRY(Ogg, int, ogg_stream_flush, (ogg_stream_state * stream, ogg_page* page), (stream, page), 0)

KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_info_init, (vorbis_info * info), (info), )
KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_info_clear, (vorbis_info * info), (info), )
KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_comment_init, (vorbis_comment * comment), (comment), )
KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_comment_add_tag,
                   (vorbis_comment * comment, const char* tag, const char* contents), (comment, tag, contents), )
KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_comment_clear, (vorbis_comment * comment), (comment), )
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_analysis_init, (vorbis_dsp_state * dsp, vorbis_info* info), (dsp, info), -1)
KESTROV_LAZY_ENTRY(Vorbis, void, vorbis_dsp_clear, (vorbis_dsp_state * dsp), (dsp), )
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_block_init, (vorbis_dsp_state * dsp, vorbis_block* block), (dsp, block), -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_block_clear, (vorbis_block * block), (block), -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_analysis_headerout,
                   (vorbis_dsp_state * dsp, vorbis_comment* comment, ogg_packet* header, ogg_packet* commentHeader,
                    ogg_packet* codeHeader),
                   (dsp, comment, header, commentHeader, codeHeader), -1)
KESTROV_LAZY_ENTRY(Vorbis, float**, vorbis_analysis_buffer, (vorbis_dsp_state * dsp, int frames), (dsp, frames),
                   nullptr)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_analysis_wrote, (vorbis_dsp_state * dsp, int frames), (dsp, frames), -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_analysis_blockout, (vorbis_dsp_state * dsp, vorbis_block* block), (dsp, block),
                   -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_analysis, (vorbis_block * block, ogg_packet* packet), (block, packet), -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_bitrate_addblock, (vorbis_block * block), (block), -1)
KESTROV_LAZY_ENTRY(Vorbis, int, vorbis_bitrate_flushpacket, (vorbis_dsp_state * dsp, ogg_packet* packet), (dsp, packet),
                   -1)

KESTROV_LAZY_ENTRY(VorbisEnc, int, vorbis_encode_init_vbr,
                   (vorbis_info * info, long channels, long rate, float quality), (info, channels, rate, quality), -1)

KESTROV_LAZY_ENTRY(OpusEnc, OggOpusComments*, ope_comments_create, (void), (), nullptr)
KESTROV_LAZY_ENTRY(OpusEnc, int, ope_comments_add, (OggOpusComments * comments, const char* tag, const char* value),
                   (comments, tag, value), OPE_UNIMPLEMENTED)
KESTROV_LAZY_ENTRY(OpusEnc, void, ope_comments_destroy, (OggOpusComments * comments), (comments), )
KESTROV_LAZY_ENTRY(OpusEnc, OggOpusEnc*, ope_encoder_create_callbacks,
                   (const OpusEncCallbacks* callbacks, void* user, OggOpusComments* comments, opus_int32 rate,
                    int channels, int family, int* error),
                   (callbacks, user, comments, rate, channels, family, error),
                   ((error != nullptr ? (void)(*error = OPE_UNIMPLEMENTED) : (void)0), nullptr))
KESTROV_LAZY_ENTRY(OpusEnc, int, ope_encoder_write_float, (OggOpusEnc * encoder, const float* pcm, int frames),
                   (encoder, pcm, frames), OPE_UNIMPLEMENTED)
KESTROV_LAZY_ENTRY(OpusEnc, int, ope_encoder_drain, (OggOpusEnc * encoder), (encoder), OPE_UNIMPLEMENTED)
KESTROV_LAZY_ENTRY(OpusEnc, void, ope_encoder_destroy, (OggOpusEnc * encoder), (encoder), )

// The writer only sets integer values (OPUS_SET_BITRATE and the like): the
// one opus_int32 after the request is handed on.
extern "C" int ope_encoder_ctl(OggOpusEnc* encoder, int request, ...) {
    using Control = int (*)(OggOpusEnc*, int, ...);
    // Looked up on the first call and then kept, a null result included: once the lookup has
    // failed, later calls also return OPE_UNIMPLEMENTED. Control is variadic because a variadic
    // function must be called through a variadic type.
    static const auto address = reinterpret_cast<Control>(OpusEnc().Symbol("ope_encoder_ctl"));
    if (address == nullptr) return OPE_UNIMPLEMENTED;
    va_list arguments;
    va_start(arguments, request);
    // va_arg must name the type that was passed, so a request carrying a pointer, such as the
    // OPUS_GET_ kind, must not come through here. With OPUS_SET_BITRATE(96000) the macro supplies
    // both request and value, and value becomes 96000.
    const opus_int32 value = va_arg(arguments, opus_int32);
    va_end(arguments);
    return address(encoder, request, value);
}
