#include "codecs/wmaudsdk/AsfHeader.h"

#include <cstring>

#include "support/Bytes.h"

namespace kestrov::wma {

namespace {

using Guid = std::uint8_t[16];

// GUIDs as they are stored: the first three fields little-endian.
constexpr Guid kHeaderObject = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFilePropertiesObject = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                        0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamPropertiesObject = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                          0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kHeaderExtensionObject = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kExtendedStreamPropertiesObject = {0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43,
                                                  0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A};
constexpr Guid kContentEncryptionObject = {0xFB, 0xB3, 0x11, 0x22, 0x23, 0xBD, 0xD2, 0x11,
                                           0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E};
constexpr Guid kExtendedContentEncryptionObject = {0x14, 0xE6, 0x8A, 0x29, 0x22, 0x26, 0x17, 0x4C,
                                                   0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C};
constexpr Guid kAdvancedContentEncryptionObject = {0x33, 0x85, 0x05, 0x43, 0x81, 0x69, 0xE6, 0x49,
                                                   0x9B, 0x74, 0xAD, 0x12, 0xCB, 0x86, 0xD5, 0x8C};
constexpr Guid kAudioMedia = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                              0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

constexpr std::size_t kObjectHeaderSize = 24;  // GUID and 64-bit size

bool IsGuid(const std::uint8_t* at, const Guid& guid) { return std::memcmp(at, guid, sizeof(Guid)) == 0; }

// One object of a list: where its body starts and how long the whole object is.
struct ObjectView {
    const std::uint8_t* start;
    std::size_t size;
};

// Walks the objects in [data, data + size); stops at the first one that does
// not fit. visit(object) is called for each that does.
template <typename Visit>
void ForEachObject(const std::uint8_t* data, std::size_t size, Visit visit) {
    std::size_t at = 0;
    while (size - at >= kObjectHeaderSize) {
        const std::uint64_t objectSize = ReadLe64(data + at + 16);
        if (objectSize < kObjectHeaderSize || objectSize > size - at) return;
        visit(ObjectView{data + at, static_cast<std::size_t>(objectSize)});
        at += static_cast<std::size_t>(objectSize);
    }
}

void ReadStreamProperties(const ObjectView& object, AsfHeaderInfo& info) {
    // stream type 16, error correction type 16, time offset 8, type data
    // length 4, error correction length 4, flags 2, reserved 4, type data.
    constexpr std::size_t kFixed = kObjectHeaderSize + 54;
    if (object.size < kFixed) return;
    const std::uint8_t* body = object.start + kObjectHeaderSize;
    const std::uint32_t typeDataLength = ReadLe32(body + 40);
    const std::uint16_t flags = ReadLe16(body + 48);
    if (flags & 0x8000) info.isProtected = true;  // encrypted content flag
    if (!IsGuid(body, kAudioMedia)) return;
    if (typeDataLength < sizeof(WaveFormatRecord) || typeDataLength > object.size - kFixed) return;
    AsfAudioStream stream;
    stream.streamNumber = static_cast<std::uint16_t>(flags & 0x7F);
    std::memcpy(&stream.format, object.start + kFixed, sizeof(WaveFormatRecord));
    info.audioStreams.push_back(stream);
}

void ReadFileProperties(const ObjectView& object, AsfHeaderInfo& info) {
    // file id 16, file size 8, creation date 8, packet count 8, play
    // duration 8, send duration 8, preroll 8 (ms), flags 4, sizes 12.
    if (object.size < kObjectHeaderSize + 80) return;
    const std::uint8_t* body = object.start + kObjectHeaderSize;
    const std::uint64_t play100ns = ReadLe64(body + 40);
    const std::uint64_t prerollMs = ReadLe64(body + 56);
    const std::uint64_t playMs = play100ns / 10000;
    info.durationMs = playMs > prerollMs ? playMs - prerollMs : 0;
}

void ReadHeaderExtension(const ObjectView& object, AsfHeaderInfo& info) {
    // reserved GUID 16, reserved 2, data size 4, then objects.
    constexpr std::size_t kFixed = kObjectHeaderSize + 22;
    if (object.size < kFixed) return;
    std::size_t dataSize = ReadLe32(object.start + kObjectHeaderSize + 18);
    if (dataSize > object.size - kFixed) dataSize = object.size - kFixed;
    ForEachObject(object.start + kFixed, dataSize, [&info](const ObjectView& inner) {
        if (IsGuid(inner.start, kAdvancedContentEncryptionObject)) info.isProtected = true;
        if (!IsGuid(inner.start, kExtendedStreamPropertiesObject)) return;
        // 64 bytes of fixed fields, then names and payload extension systems
        // of variable size, then an optional stream properties object.
        const std::uint8_t* body = inner.start + kObjectHeaderSize;
        const std::size_t bodySize = inner.size - kObjectHeaderSize;
        if (bodySize < 64) return;
        std::size_t at = 64;
        const std::uint16_t nameCount = ReadLe16(body + 60);
        const std::uint16_t systemCount = ReadLe16(body + 62);
        for (std::uint16_t i = 0; i < nameCount; ++i) {
            if (bodySize - at < 4) return;
            at += 4 + ReadLe16(body + at + 2);  // language index, name length, name
            if (at > bodySize) return;
        }
        for (std::uint16_t i = 0; i < systemCount; ++i) {
            if (bodySize - at < 22) return;
            at += 22 + ReadLe32(body + at + 18);  // GUID, data size, info length, info
            if (at > bodySize) return;
        }
        ForEachObject(body + at, bodySize - at, [&info](const ObjectView& embedded) {
            if (IsGuid(embedded.start, kStreamPropertiesObject)) ReadStreamProperties(embedded, info);
        });
    });
}

}  // namespace

std::uint64_t AsfHeaderSize(const std::uint8_t* data, std::size_t size) {
    if (size < kAsfHeaderPrefixSize || !IsGuid(data, kHeaderObject)) return 0;
    const std::uint64_t headerSize = ReadLe64(data + 16);
    return headerSize >= kAsfHeaderPrefixSize ? headerSize : 0;
}

AsfHeaderInfo ParseAsfHeader(const std::uint8_t* data, std::size_t size) {
    AsfHeaderInfo info;
    const std::uint64_t headerSize = AsfHeaderSize(data, size);
    if (headerSize == 0 || headerSize > size) return info;
    info.valid = true;
    info.headerSize = headerSize;
    // The object count is not trusted: every object that fits is looked at,
    // so that no encryption object can hide behind a short count.
    ForEachObject(data + kAsfHeaderPrefixSize, static_cast<std::size_t>(headerSize) - kAsfHeaderPrefixSize,
                  [&](const ObjectView& object) {
                      if (IsGuid(object.start, kContentEncryptionObject) ||
                          IsGuid(object.start, kExtendedContentEncryptionObject)) {
                          info.isProtected = true;
                      } else if (IsGuid(object.start, kStreamPropertiesObject)) {
                          ReadStreamProperties(object, info);
                      } else if (IsGuid(object.start, kFilePropertiesObject)) {
                          ReadFileProperties(object, info);
                      } else if (IsGuid(object.start, kHeaderExtensionObject)) {
                          ReadHeaderExtension(object, info);
                      }
                  });
    return info;
}

}  // namespace kestrov::wma
