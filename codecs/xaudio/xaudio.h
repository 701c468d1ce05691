/* libxaudio: the MP3 decoder library that the program loads at run time.
 *
 * A decoder object reads one input (a file, through an input module) and
 * turns it into 16-bit PCM, one call at a time. MPEG-1, 2 and 2.5, layers 1
 * to 3, free format; ID3v1, ID3v2 and APE tags are skipped; damaged frames
 * are skipped with a resync. Where the file carries an Info/LAME tag the
 * encoder's delay and padding are removed, so the PCM has the source's length.
 *
 * NOTE ON THREADS: a decoder object belongs to the thread that uses it; no
 * call locks anything and no two threads may use one decoder at once. Any
 * number of decoders may be open at once, each on its own thread or on one.
 * The library has no process-wide state beyond the decoder core's one-time
 * set-up, which the first decoder_new makes safely from any thread.
 *
 * Calling order for one input:
 *   decoder_new -> file_input_module_register -> decoder_input_module_register
 *   -> decoder_input_new -> decoder_input_open -> decoder_decode ... (until
 *   XA_ERROR_INPUT_EOF) -> decoder_input_close -> decoder_delete.
 *
 * Every call returns XA_SUCCESS (0) or a negative XA_ERROR_* value unless said
 * otherwise. Every call returns at once except those that read the input
 * (decoder_input_open, decoder_decode, decoder_input_seek_to_position), which
 * block on the file's reads.
 */
#ifndef KESTROV_XAUDIO_H
#define KESTROV_XAUDIO_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(XAUDIO_BUILDING)
#define XA_EXPORT __attribute__((visibility("default")))
#else
#define XA_EXPORT
#endif

/* Results. */
#define XA_SUCCESS 0
#define XA_FAILURE (-1)                   /* the decoder core refused the call */
#define XA_ERROR_INVALID_PARAMETERS (-2)  /* a null decoder, record or name */
#define XA_ERROR_OUT_OF_MEMORY (-3)
#define XA_ERROR_NO_SUCH_MODULE (-4)      /* no registered input module takes the name */
#define XA_ERROR_OPEN_FAILED (-5)         /* the input cannot be opened or read */
#define XA_ERROR_NOT_MPEG_AUDIO (-6)      /* no MPEG audio frame found in the input */
#define XA_ERROR_NO_INPUT (-7)            /* the call needs an open input */
#define XA_ERROR_BAD_FRAME (-8)           /* a damaged stretch; no PCM this call, call again */
#define XA_ERROR_INPUT_EOF (-514)         /* the input is used up; no PCM this call */

/* The most PCM bytes one decoder_decode call writes: one frame of 1152
 * stereo 16-bit samples. */
#define XA_DECODE_MAX_BYTES 4608

/* decoder_input_new: let the library choose the input module. */
#define XA_INPUT_MODULE_AUTOSELECT (-1)

/* The most input modules one decoder takes. */
#define XA_MAX_INPUT_MODULES 4

/* The PCM that the last successful decoder_decode call produced. */
typedef struct XA_OutputBufferInfo {
    uint32_t size;             /* bytes written by that call (0 is possible) */
    uint16_t bytes_per_sample; /* always 2: signed 16-bit, host byte order */
    uint16_t stereo;           /* 0 mono, 1 stereo (samples interleaved left, right) */
    uint32_t sample_rate;      /* Hz */
} XA_OutputBufferInfo;

/* Where decoding stands in the input. The unit is the input's byte, divided
 * by a power of two for inputs of 4 GiB or more so that range fits 32 bits.
 * Updated by decoder_input_open and after every decoder_decode call; position
 * equals range once XA_ERROR_INPUT_EOF has been returned. */
typedef struct XA_InputInfo {
    uint32_t position; /* input consumed by the decoder so far */
    uint32_t range;    /* the position that stands for the end of the input */
} XA_InputInfo;

/* An input module: a way of reading inputs by name. The operations run on
 * the thread that calls into the decoder, from within decoder_input_open,
 * decoder_decode and decoder_input_seek_to_position. */
typedef struct XA_InputModule {
    int32_t id;       /* set by decoder_input_module_register */
    const char* name; /* static text, e.g. "file" */
    /* 0 when the module can read this name. */
    int (*accepts)(const char* name);
    /* 0 with *handle set, or an error. */
    int (*open)(const char* name, void** handle);
    /* Bytes read (0 at the end), or -1. */
    int64_t (*read)(void* handle, void* buffer, size_t size);
    /* The new position, or -1. whence as lseek's. */
    int64_t (*seek)(void* handle, int64_t offset, int whence);
    /* The input's size in bytes, or -1 when unknown. */
    int64_t (*size)(void* handle);
    void (*close)(void* handle);
} XA_InputModule;

struct XA_DecoderPrivate;

/* One decoder. The library owns the object and both records; they stay at
 * the same addresses from decoder_new to decoder_delete. */
typedef struct XA_DecoderInfo {
    const char* name;                   /* the input's name; null until decoder_input_new */
    XA_OutputBufferInfo* output_buffer; /* never null */
    XA_InputInfo* input;                /* never null; zeros until decoder_input_open */
    struct XA_DecoderPrivate* hidden;
} XA_DecoderInfo;

/* Creates a decoder with no input into *decoder (null on failure).
 * Any thread; returns at once. XA_ERROR_OUT_OF_MEMORY or XA_FAILURE when the
 * decoder core cannot start. */
XA_EXPORT int decoder_new(XA_DecoderInfo** decoder);

/* Fills *module with the file input module (POSIX files by path). Call
 * before decoder_input_module_register; the record may be on the stack.
 * Any thread; returns at once; XA_SUCCESS. */
XA_EXPORT int file_input_module_register(XA_InputModule* module);

/* Copies *module into the decoder's module list and sets module->id to its
 * place in that list. Returns the id (0 or more), or XA_ERROR_OUT_OF_MEMORY
 * when the list already holds XA_MAX_INPUT_MODULES. */
XA_EXPORT int decoder_input_module_register(XA_DecoderInfo* decoder, XA_InputModule* module);

/* Names the input (the text is copied) and chooses its module: module_id, or
 * with XA_INPUT_MODULE_AUTOSELECT the first registered module that accepts
 * the name. Closes an input that is still open. Returns at once; the input is
 * not touched yet. XA_ERROR_NO_SUCH_MODULE when none fits. */
XA_EXPORT int decoder_input_new(XA_DecoderInfo* decoder, const char* name, int module_id);

/* Opens the named input and reads it up to its first MPEG audio frame, so
 * that the output format is known in output_buffer (size 0). Blocks on the
 * reads. XA_ERROR_OPEN_FAILED (cannot open), XA_ERROR_NOT_MPEG_AUDIO (no
 * frame: empty, or not MPEG audio), XA_ERROR_NO_INPUT (no decoder_input_new). */
XA_EXPORT int decoder_input_open(XA_DecoderInfo* decoder);

/* Closes the input; decoder_input_open may open it again. Returns at once;
 * XA_SUCCESS, also when nothing was open. */
XA_EXPORT int decoder_input_close(XA_DecoderInfo* decoder);

/* Closes any input and frees the decoder. decoder is invalid afterwards.
 * Returns at once; XA_SUCCESS. */
XA_EXPORT int decoder_delete(XA_DecoderInfo* decoder);

/* Decodes the next stretch of the input into buffer, which must have room
 * for XA_DECODE_MAX_BYTES bytes. Blocks on the reads.
 *   XA_SUCCESS          output_buffer tells the bytes written (possibly 0)
 *                       and their format, which may differ from the last
 *                       call's where the stream changes format;
 *   XA_ERROR_INPUT_EOF  the input is used up (again on every later call);
 *   XA_ERROR_BAD_FRAME  a damaged stretch was skipped, no PCM: call again;
 *   XA_ERROR_NO_INPUT   no open input.
 * input->position is updated after every call. */
XA_EXPORT int decoder_decode(XA_DecoderInfo* decoder, void* buffer);

/* Moves decoding to the input position `position` (same unit as
 * input->position), to the frame that holds it. Blocks on the reads.
 * XA_ERROR_NO_INPUT without an open input, XA_FAILURE when the input cannot
 * seek. */
XA_EXPORT int decoder_input_seek_to_position(XA_DecoderInfo* decoder, uint32_t position);

#ifdef __cplusplus
}
#endif

#endif /* KESTROV_XAUDIO_H */
