// LAME's entry points for the MPEG Layer-3 codec: loaded by its first encode
// stream.
#include <lame/lame.h>

#include "support/LazyLibrary.h"

namespace {

// The static inside the function is built on the first call, and only once even if several threads
// arrive together. Each entry below names this function, so they all share one library object, and
// none depends on the order in which globals of other source files are initialised.
kestrov::LazyLibrary& Lame() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_LAME);
    return library;
}

}  // namespace

// Each entry gives the parameters twice, typed and then as bare names, and both lists must keep
// the same order. The last argument is a value that OpenEncoder, Encode and Flush treat as failure
// where they check the result: null from lame_init, a negative count or status, or a 0 that cannot
// equal a real rate or bitrate.
KESTROV_LAZY_ENTRY(Lame, lame_global_flags*, lame_init, (void), (), nullptr)
KESTROV_LAZY_ENTRY(Lame, int, lame_close, (lame_global_flags * flags), (flags), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_init_params, (lame_global_flags * flags), (flags), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_brate, (lame_global_flags * flags, int value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_in_samplerate, (lame_global_flags * flags, int value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_out_samplerate, (lame_global_flags * flags, int value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_num_channels, (lame_global_flags * flags, int value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_mode, (lame_global_flags * flags, MPEG_mode value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_get_brate, (const lame_global_flags* flags), (flags), 0)
KESTROV_LAZY_ENTRY(Lame, int, lame_get_out_samplerate, (const lame_global_flags* flags), (flags), 0)
KESTROV_LAZY_ENTRY(Lame, int, lame_encode_buffer_ieee_float,
                   (lame_t flags, const float left[], const float right[], const int frames, unsigned char* out,
                    const int outSize),
                   (flags, left, right, frames, out, outSize), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_encode_flush, (lame_global_flags * flags, unsigned char* out, int outSize),
                   (flags, out, outSize), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_VBR, (lame_global_flags * flags, vbr_mode value), (flags, value), -1)
KESTROV_LAZY_ENTRY(Lame, int, lame_set_bWriteVbrTag, (lame_global_flags * flags, int value), (flags, value), -1)
