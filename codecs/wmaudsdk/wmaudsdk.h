// The Windows Media Audio library: reads Windows Media Audio from ASF files
// and writes it into them. The engine loads it at run time (libwmaudsdk.so)
// and finds the two entry points by name, WMAudioCreateReader and
// WMAudioCreateWriter; everything else crosses as the abstract interfaces below.
//
// Results: 0 is success; negative values are failures (kFail and its kin).
// Reference counting: every object starts with one reference, owned by the
// caller of the create function; Release frees the object at zero.
//
// Threads:
// - A reader decodes on a delivery thread of its own. SampleCallback and
//   StatusCallback come on that thread only, one at a time, never before
//   Start and never once Stop has returned. Stop and Release must not be
//   called from inside a callback (Stop called there only asks the delivery
//   to end).
// - A writer does its work on the calling thread; it may be created on one
//   thread and fed from another, but not from two at once.
// - Any number of readers and writers may be open at once in one process.
//
// File names are the native bytes of the file system on Linux (any bytes
// but NUL, not necessarily UTF-8) and are opened as they are; a Windows
// build would take wide text in their place.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define WMAUDSDK_EXPORT __declspec(dllexport)
#else
#define WMAUDSDK_EXPORT __attribute__((visibility("default")))
#endif

namespace kestrov::wma {

using Result = std::int32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kNoInterface = static_cast<Result>(0x80004002u);
inline constexpr Result kFail = static_cast<Result>(0x80004005u);
inline constexpr Result kWrongState = static_cast<Result>(0x8000FFFFu);
inline constexpr Result kFileNotFound = static_cast<Result>(0x80070002u);
inline constexpr Result kOutOfMemory = static_cast<Result>(0x8007000Eu);
inline constexpr Result kWriteFault = static_cast<Result>(0x8007001Du);
inline constexpr Result kInvalidArgument = static_cast<Result>(0x80070057u);
inline constexpr Result kBufferTooSmall = static_cast<Result>(0x8007007Au);
inline constexpr Result kNotFound = static_cast<Result>(0x80070490u);
inline constexpr Result kInvalidFormat = static_cast<Result>(0xC00D001Au);  // not an ASF file
inline constexpr Result kFileCorrupt = static_cast<Result>(0x80070570u);    // an ASF file whose header is broken

inline constexpr bool Failed(Result result) {
    return result < 0;
}

// The 18-byte little-endian wave format record (as in a wave file's fmt
// chunk); extraSize bytes of codec data may follow it in memory.
#pragma pack(push, 1)
struct WaveFormatRecord {
    std::uint16_t formatTag;
    std::uint16_t channels;
    std::uint32_t samplesPerSec;
    std::uint32_t avgBytesPerSec;
    std::uint16_t blockAlign;
    std::uint16_t bitsPerSample;
    std::uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormatRecord) == 18, "the record is a file format");

struct InterfaceId {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

// What StatusCallback reports.
enum Status : std::int32_t {
    kStatusError = 0,  // reading ended on an error; what came before stands
    kStatusOpened = 1,
    kStatusBufferingStart = 2,
    kStatusEndOfFile = 3,  // every sample has been delivered
    kStatusBufferingStop = 4,
    kStatusStarted = 5,       // the delivery thread runs
    kStatusNoRights = 6,      // protected content: nothing is delivered
    kStatusMissingCodec = 7,  // no decoder for the audio stream: nothing is delivered
    kStatusDamaged = 8,       // audio was lost here (packets missing, or refused by the
                              // decoder); detail points at the position, a uint32 in ms;
                              // once per reading, and the delivery goes on
};

enum AttributeType : std::int32_t {
    kAttributeDword = 0,
    kAttributeString = 1,
    kAttributeBinary = 2,
    kAttributeBool = 3,
    kAttributeQword = 4,
    kAttributeWord = 5,
};

#if defined(_WIN32)
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

class IUnknown {
public:
    virtual Result QueryInterface(const InterfaceId& id, void** object) = 0;
    // Both return the new count.
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Implemented by the reader's user.
class IWMAudioReadCallback : public IUnknown {
public:
    // A piece of decoded PCM in the reader's output format (length bytes, a
    // whole number of sample frames; it may be 0); time is the position of
    // its first sample in milliseconds, the unit of "Duration". The data is
    // valid during the call only.
    virtual Result SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t time) = 0;
    // A change of the reading; result is the failure behind kStatusError
    // (kFileCorrupt: not one of the packets the header counts could be
    // found; kOk otherwise); detail is null but for kStatusDamaged.
    virtual Result StatusCallback(Status status, Result result, const void* detail) = 0;

protected:
    ~IWMAudioReadCallback() = default;
};

class IWMAudioReader : public IUnknown {
public:
    // name is UTF-16 and NUL-terminated. "Duration": the length of the audio
    // in milliseconds, type kAttributeDword, 4 bytes. With value null, only
    // type and *length (the size needed) are set. kBufferTooSmall when
    // *length is below the size needed (then *length tells it); kNotFound
    // for another name.
    virtual Result GetAttributeByName(const char16_t* name, AttributeType* type, std::uint8_t* value,
                                      std::uint16_t* length) = 0;
    // The PCM the callbacks deliver: 16-bit interleaved at the stream's own
    // rate and channel count. size is the room at format, at least 18.
    virtual Result GetOutputFormat(WaveFormatRecord* format, std::uint32_t size) = 0;
    // Starts the delivery thread; once per reader.
    virtual Result Start() = 0;
    // Ends the delivery and waits for it: no callback follows the return.
    virtual Result Stop() = 0;

protected:
    ~IWMAudioReader() = default;
};

class IWMAudioWriter : public IUnknown {
public:
    // The PCM that Write will receive: format tag 1 (8, 16, 24 or 32 bits),
    // 3 (32- or 64-bit float) or 0xFFFE with a PCM or float sub-format, its
    // extra bytes following the record. Copied; before SetOutputFormat.
    virtual Result SetInputFormat(const WaveFormatRecord* format) = 0;
    // The Windows Media Audio to write: bitrate in bit/s (24000 and up);
    // sampleRate 8000 to 48000 Hz, 0 keeps the input's (brought into that
    // range); channels 1 or 2, 0 keeps the input's (at most 2); reserved is 0.
    // Opens the encoder and writes the file header.
    virtual Result SetOutputFormat(std::uint32_t bitrate, std::uint32_t sampleRate, std::uint32_t channels,
                                   std::uint32_t reserved) = 0;
    // Appends PCM in the input format; any length (a partial sample frame
    // waits for the next call). Non-zero when the file cannot be written.
    virtual Result Write(const std::uint8_t* data, std::uint32_t length) = 0;
    // Encodes what is held, completes the headers and closes the file.
    virtual Result Flush() = 0;

protected:
    ~IWMAudioWriter() = default;
};

extern "C" {
// Opens path for reading. The reader takes a reference on callback and
// drops it when it is freed. On failure *reader is null and nothing is
// called back: kInvalidFormat for a file that is not ASF audio, kFileCorrupt
// for an ASF file whose header or stream description does not hold together.
// reserved is null.
WMAUDSDK_EXPORT Result WMAudioCreateReader(const PathChar* path, IWMAudioReadCallback* callback,
                                           IWMAudioReader** reader, void* reserved);
// Creates (or truncates) path for writing.
WMAUDSDK_EXPORT Result WMAudioCreateWriter(const PathChar* path, IWMAudioWriter** writer);
}

using CreateReaderEntry = Result (*)(const PathChar*, IWMAudioReadCallback*, IWMAudioReader**, void*);
using CreateWriterEntry = Result (*)(const PathChar*, IWMAudioWriter**);

}  // namespace kestrov::wma
