/* libbladeenc: the MP3 encoder library that the program loads at run time.
 *
 * One stream turns interleaved 16-bit PCM into an MPEG-1 Layer III stream
 * at a constant bitrate (BE_CONFIG) or a variable one (BE_CONFIG_VBR), chunk
 * by chunk. The encoder runs at its default quality, so a stream is the same
 * work and the same audio frames as the encoder's own command line at that
 * bitrate (-b N) or VBR quality (-V N, --abr N), told the same output rate.
 * The first frame of every stream is an Info (LAME) tag that tells decoders
 * the encoder delay and padding (gapless playback); its final contents are
 * known only once the stream is flushed, see beGetInfoTag. Where the stream's frames are too
 * small to hold the tag (56 kbit/s and below at 44.1 and 48 kHz), the tag
 * frame alone is written at the smallest bitrate that holds it; the audio
 * frames stay as the configuration says. The tag of a variable-bitrate
 * stream also carries its frame count, byte count and a table of contents
 * of 100 byte positions, so that players can seek in it and show its length.
 *
 * NOTE ON THREADS: every entry point may be called from any thread, and
 * any number of streams may be open at once in one process, each used by
 * its own thread or several by one. Calls on one stream must not overlap,
 * and a stream must not be closed while another thread still uses it. The
 * library locks only its table of streams, briefly; no call waits for
 * another stream's work.
 *
 * Every call returns at once or after its own encoding work: none reads
 * or writes a file, none waits for anything but the CPU. The caller owns
 * the output: it appends each call's bytes to its file in call order.
 *
 * Calling order for one stream:
 *   beInitStream -> beEncodeChunk ... -> beDeinitStream -> [beGetInfoTag]
 *   -> beCloseStream.
 * beCloseStream may follow any other call; it is the only way a stream's
 * memory is freed.
 *
 * All multi-byte values are little-endian, as on every platform we build for.
 */
#ifndef KESTROV_BLADEENC_H
#define KESTROV_BLADEENC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BLADEENC_BUILDING)
#define BE_EXPORT __attribute__((visibility("default")))
#else
#define BE_EXPORT
#endif

/* Results: 0 is success, anything else a failure with no other effect. */
typedef uint32_t BE_ERR;
#define BE_ERR_SUCCESSFUL 0u
#define BE_ERR_INVALID_FORMAT 1u            /* configKind is neither BE_CONFIG_MP3 nor BE_CONFIG_MP3_VBR */
#define BE_ERR_INVALID_FORMAT_PARAMETERS 2u /* a field of the record is out of its range */
#define BE_ERR_NO_MORE_HANDLES 3u           /* out of memory, or the encoder refused to start */
#define BE_ERR_INVALID_HANDLE 4u            /* not an open stream */
#define BE_ERR_INVALID_ARGUMENT 5u          /* a null pointer, or a sample count the call cannot take */
#define BE_ERR_BUFFER_TOO_SMALL 6u          /* the output does not fit the caller's buffer */
#define BE_ERR_SEQUENCE 7u                  /* the call does not fit the stream's state (encode after flush) */
#define BE_ERR_ENCODING 8u                  /* the encoder failed on this chunk */

/* A stream handle; never 0. */
typedef uint32_t HBE_STREAM;

/* A 4-byte flag: 0 or 1. */
typedef uint32_t BE_BOOL;

#define BE_CONFIG_MP3 0u     /* a BE_CONFIG: constant bitrate */
#define BE_CONFIG_MP3_VBR 2u /* a BE_CONFIG_VBR: variable or average bitrate */

#define BE_MP3_MODE_STEREO 0u /* two channels */
#define BE_MP3_MODE_MONO 3u   /* one channel */

/* The configuration of one stream: byte-packed, 27 bytes.
 *
 *   offset size field       range
 *        0    4 configKind  BE_CONFIG_MP3
 *        4    4 sampleRate  48000, 44100 or 32000 (Hz; the input PCM's rate too)
 *        8    1 mode        BE_MP3_MODE_STEREO or BE_MP3_MODE_MONO
 *        9    2 bitrate     kbit/s: 32 40 48 56 64 80 96 112 128 160 192 224 256 320
 *       11    4 privateBit  0 or 1: the private bit of every frame header
 *       15    4 crc         0 or 1: a CRC protects every frame
 *       19    4 copyright   0 or 1: the copyright bit of every frame header
 *       23    4 original    0 or 1: the original-or-copy bit of every frame header
 *
 * Mode 0 is coded as joint stereo (left/right or mid/side, chosen frame by
 * frame), as the encoder's command line codes two channels by default. */
#pragma pack(push, 1)
typedef struct BE_CONFIG {
    uint32_t configKind;
    uint32_t sampleRate;
    uint8_t mode;
    uint16_t bitrate;
    BE_BOOL privateBit;
    BE_BOOL crc;
    BE_BOOL copyright;
    BE_BOOL original;
} BE_CONFIG;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(BE_CONFIG) == 27, "the record is byte-packed");
#else
_Static_assert(sizeof(BE_CONFIG) == 27, "the record is byte-packed");
#endif

#define BE_MP3_VBR_QUALITY 0u /* each frame as large as the quality needs */
#define BE_MP3_VBR_AVERAGE 1u /* frames that average a mean bitrate over the stream (ABR) */

/* The configuration of a variable-bitrate stream: byte-packed, 35 bytes. It
 * begins with a whole BE_CONFIG, whose configKind BE_CONFIG_MP3_VBR tells
 * beInitStream, which takes a pointer to that first part, to read the rest.
 *
 *   offset size field        range
 *        0   27 mp3          configKind BE_CONFIG_MP3_VBR, bitrate 0, the other fields as in BE_CONFIG
 *       27    1 vbrMode      BE_MP3_VBR_QUALITY or BE_MP3_VBR_AVERAGE
 *       28    1 vbrQuality   BE_MP3_VBR_QUALITY: 0 (best, largest) to 9 (smallest), as the
 *                            encoder's -V; BE_MP3_VBR_AVERAGE: 0
 *       29    2 meanBitrate  BE_MP3_VBR_AVERAGE: 32 to 320 kbit/s, any whole number, as the
 *                            encoder's --abr; BE_MP3_VBR_QUALITY: 0
 *       31    2 minBitrate   0 (the encoder's choice) or a bitrate of BE_CONFIG's list: no audio
 *                            frame is smaller, silence included
 *       33    2 maxBitrate   0 (the encoder's choice) or a bitrate of BE_CONFIG's list, at least
 *                            minBitrate: no audio frame is larger
 *
 * The Info tag frame is written at 128 kbit/s whatever the limits. */
#pragma pack(push, 1)
typedef struct BE_CONFIG_VBR {
    BE_CONFIG mp3;
    uint8_t vbrMode;
    uint8_t vbrQuality;
    uint16_t meanBitrate;
    uint16_t minBitrate;
    uint16_t maxBitrate;
} BE_CONFIG_VBR;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(BE_CONFIG_VBR) == 35, "the record is byte-packed");
#else
_Static_assert(sizeof(BE_CONFIG_VBR) == 35, "the record is byte-packed");
#endif

/* Library and encoder versions. */
typedef struct BE_VERSION {
    uint8_t libraryMajor;
    uint8_t libraryMinor;
    uint8_t encoderMajor; /* of the encoder inside */
    uint8_t encoderMinor;
} BE_VERSION;

/* The most bytes any one call writes to its output buffer (beEncodeChunk,
 * beDeinitStream, beGetInfoTag); beInitStream answers it too. */
#define BE_MAX_OUTPUT_BYTES 16384u

/* Frames of one chunk: every beEncodeChunk takes at most this many per channel. */
#define BE_FRAMES_PER_CHUNK 1152u

/* Opens a stream.
 * When: once per stream, before any other call on it.
 * config: a BE_CONFIG, or the first part of a BE_CONFIG_VBR when its
 *   configKind says so (the whole 35 bytes must then be readable).
 * Blocks: briefly (sets up the encoder; serialised with other beInitStream calls).
 * samples: receives the chunk size in 16-bit sample values, all channels
 *   together: BE_FRAMES_PER_CHUNK x channels.
 * bufferSize: receives the output buffer size in bytes that every later call
 *   on this stream fits (BE_MAX_OUTPUT_BYTES).
 * stream: receives the handle.
 * Returns BE_ERR_SUCCESSFUL; BE_ERR_INVALID_FORMAT or
 * BE_ERR_INVALID_FORMAT_PARAMETERS for a record out of range,
 * BE_ERR_INVALID_ARGUMENT for a null pointer, BE_ERR_NO_MORE_HANDLES when the
 * encoder cannot start. On failure nothing is open and the outputs are untouched. */
BE_EXPORT BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream);

/* Encodes one chunk.
 * When: after beInitStream, any number of times, before beDeinitStream.
 * Blocks: for the encoding work of the chunk only.
 * samples: 16-bit values in pcm, all channels together; at most the chunk
 *   size and a whole number of frames. Chunks shorter than the chunk size
 *   are taken too (the last of a stream), and so is 0.
 * pcm: interleaved 16-bit values (left first); any alignment.
 * output: at least bufferSize bytes; receives the encoded bytes, which may
 *   be none (the encoder holds a few frames back).
 * outputBytes: receives their count (0 on failure).
 * Returns BE_ERR_SUCCESSFUL; BE_ERR_INVALID_HANDLE, BE_ERR_INVALID_ARGUMENT,
 * BE_ERR_SEQUENCE after beDeinitStream, BE_ERR_ENCODING. */
BE_EXPORT BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, const void* pcm, uint8_t* output,
                               uint32_t* outputBytes);

/* Flushes a stream: encodes what the encoder still holds, padded to whole frames.
 * When: once, after the last beEncodeChunk. Later beEncodeChunk calls fail.
 * Blocks: for the encoding work of the held frames only.
 * output: at least bufferSize bytes; receives the last encoded bytes.
 * outputBytes: receives their count (0 on failure or a second call).
 * Returns BE_ERR_SUCCESSFUL; BE_ERR_INVALID_HANDLE, BE_ERR_INVALID_ARGUMENT,
 * BE_ERR_SEQUENCE when already flushed, BE_ERR_ENCODING. */
BE_EXPORT BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes);

/* Frees a stream; its handle is invalid afterwards.
 * When: last, once per stream, after any other call (also without a flush).
 * Blocks: no.
 * Returns BE_ERR_SUCCESSFUL or BE_ERR_INVALID_HANDLE. */
BE_EXPORT BE_ERR beCloseStream(HBE_STREAM stream);

/* Fills version. When: any time, no stream needed. Blocks: no. */
BE_EXPORT void beVersion(BE_VERSION* version);

/* The final Info tag of a flushed stream.
 * When: after beDeinitStream, before beCloseStream. Optional: a caller that
 *   never asks leaves the tag's placeholder in the file, which decoders read
 *   as an empty frame without delay information.
 * Blocks: no.
 * The stream's first tagBytes bytes (the first bytes beEncodeChunk or
 * beDeinitStream gave out) are the tag's placeholder frame; the caller
 * overwrites them with these bytes, same size, at the start of its file.
 * output: size bytes (bufferSize is always enough).
 * tagBytes: receives the tag's size in bytes.
 * Returns BE_ERR_SUCCESSFUL; BE_ERR_INVALID_HANDLE, BE_ERR_INVALID_ARGUMENT,
 * BE_ERR_SEQUENCE before beDeinitStream, BE_ERR_BUFFER_TOO_SMALL (tagBytes
 * then holds the size needed). */
BE_EXPORT BE_ERR beGetInfoTag(HBE_STREAM stream, uint8_t* output, uint32_t size, uint32_t* tagBytes);

#ifdef __cplusplus
}
#endif

#endif /* KESTROV_BLADEENC_H */
