// An encoder library that lacks the one entry point named by WITHOUT_<name>:
// the binding must refuse it. The others answer as a library that never works.
#include "codecs/bladeenc/bladeenc.h"

extern "C" {

#ifndef WITHOUT_beInitStream
BE_EXPORT BE_ERR beInitStream(const BE_CONFIG*, uint32_t*, uint32_t*, HBE_STREAM*) {
    return BE_ERR_NO_MORE_HANDLES;
}
#endif
#ifndef WITHOUT_beEncodeChunk
BE_EXPORT BE_ERR beEncodeChunk(HBE_STREAM, uint32_t, const void*, uint8_t*, uint32_t*) {
    return BE_ERR_INVALID_HANDLE;
}
#endif
#ifndef WITHOUT_beDeinitStream
BE_EXPORT BE_ERR beDeinitStream(HBE_STREAM, uint8_t*, uint32_t*) {
    return BE_ERR_INVALID_HANDLE;
}
#endif
#ifndef WITHOUT_beCloseStream
BE_EXPORT BE_ERR beCloseStream(HBE_STREAM) {
    return BE_ERR_INVALID_HANDLE;
}
#endif
#ifndef WITHOUT_beVersion
BE_EXPORT void beVersion(BE_VERSION*) {}
#endif

}  // extern "C"
