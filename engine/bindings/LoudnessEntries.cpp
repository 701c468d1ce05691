// The loudness meter's entry points: libebur128 is loaded by the first run
// that measures.
#include <ebur128.h>

#include "support/LazyLibrary.h"

namespace {

// Built on the first call and shared by all the rows below, so they resolve their symbols in the
// same library; a state made by ebur128_init is then handled by code from that one library.
kestrov::LazyLibrary& Ebur128() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_EBUR128);
    return library;
}

}  // namespace

// Without the library, ebur128_init yields null, just as it does when it fails to allocate, so one
// null check covers both cases. The int rows yield EBUR128_ERROR_NOMEM, which differs from
// EBUR128_SUCCESS; the fallback leaves out unwritten, so read it only after a success. In the
// add_frames rows count is in frames, not single samples: 1024 stereo frames are 2048 interleaved
// values.
KESTROV_LAZY_ENTRY(Ebur128, ebur128_state*, ebur128_init, (unsigned int channels, unsigned long rate, int mode),
                   (channels, rate, mode), nullptr)
KESTROV_LAZY_ENTRY(Ebur128, void, ebur128_destroy, (ebur128_state * *state), (state), )
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_set_channel, (ebur128_state * state, unsigned int channel, int value),
                   (state, channel, value), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_change_parameters,
                   (ebur128_state * state, unsigned int channels, unsigned long rate), (state, channels, rate),
                   EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_add_frames_short, (ebur128_state * state, const short* frames, size_t count),
                   (state, frames, count), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_add_frames_int, (ebur128_state * state, const int* frames, size_t count),
                   (state, frames, count), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_add_frames_float, (ebur128_state * state, const float* frames, size_t count),
                   (state, frames, count), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_add_frames_double, (ebur128_state * state, const double* frames, size_t count),
                   (state, frames, count), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_loudness_global, (ebur128_state * state, double* out), (state, out),
                   EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_loudness_global_multiple, (ebur128_state * *states, size_t count, double* out),
                   (states, count, out), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_sample_peak, (ebur128_state * state, unsigned int channel, double* out),
                   (state, channel, out), EBUR128_ERROR_NOMEM)
KESTROV_LAZY_ENTRY(Ebur128, int, ebur128_true_peak, (ebur128_state * state, unsigned int channel, double* out),
                   (state, channel, out), EBUR128_ERROR_NOMEM)
