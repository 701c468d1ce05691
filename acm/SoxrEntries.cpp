// The resampler's entry points: libsoxr (and the OpenMP run time under it)
// is loaded by the first stream that changes the rate.
#include <soxr.h>

#include "support/LazyLibrary.h"

namespace {

// The library object is made on the first call, and C++ guarantees that this happens once even
// with several threads. All entries below share it, so they use the same loaded library.
kestrov::LazyLibrary& Soxr() {
    static kestrov::LazyLibrary library(KESTROV_SONAME_SOXR);
    return library;
}

}  // namespace

KESTROV_LAZY_ENTRY(Soxr, soxr_t, soxr_create,
                   (double inputRate, double outputRate, unsigned channels, soxr_error_t* error,
                    const soxr_io_spec_t* io, const soxr_quality_spec_t* quality, const soxr_runtime_spec_t* runtime),
                   (inputRate, outputRate, channels, error, io, quality, runtime),
                   ((error != nullptr ? (void)(*error = "libsoxr cannot be loaded") : (void)0), nullptr))
KESTROV_LAZY_ENTRY(Soxr, soxr_error_t, soxr_process,
                   (soxr_t resampler, soxr_in_t in, size_t inFrames, size_t* inDone, soxr_out_t out, size_t outFrames,
                    size_t* outDone),
                   (resampler, in, inFrames, inDone, out, outFrames, outDone), "libsoxr cannot be loaded")
KESTROV_LAZY_ENTRY(Soxr, soxr_error_t, soxr_clear, (soxr_t resampler), (resampler), "libsoxr cannot be loaded")
KESTROV_LAZY_ENTRY(Soxr, void, soxr_delete, (soxr_t resampler), (resampler), )
KESTROV_LAZY_ENTRY(Soxr, soxr_quality_spec_t, soxr_quality_spec, (unsigned long recipe, unsigned long flags),
                   (recipe, flags), soxr_quality_spec_t{})
KESTROV_LAZY_ENTRY(Soxr, soxr_io_spec_t, soxr_io_spec, (soxr_datatype_t inType, soxr_datatype_t outType),
                   (inType, outType), soxr_io_spec_t{})
KESTROV_LAZY_ENTRY(Soxr, soxr_runtime_spec_t, soxr_runtime_spec, (unsigned threads), (threads), soxr_runtime_spec_t{})
