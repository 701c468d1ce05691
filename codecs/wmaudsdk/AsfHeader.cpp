#include "codecs/wmaudsdk/AsfHeader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "support/ByteCursor.h"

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

// Whether the cursor's next bytes are guid; never moves it.
bool NextIsGuid(const ByteCursor& cursor, const Guid& guid) {
    return cursor.NextIs(std::string_view(reinterpret_cast<const char*>(guid), sizeof(Guid)));
}

// One object of a list: its GUID and a cursor over its body.
struct ObjectView {
    std::span<const std::uint8_t> guid;
    ByteCursor body;
    bool Is(const Guid& id) const { return std::memcmp(guid.data(), id, sizeof(Guid)) == 0; }
};

// Walks the objects of list; stops at the first one that does not fit.
// visit(object) is called for each that does.
template <typename Visit>
void ForEachObject(ByteCursor list, Visit visit) {
    while (list.Has(kObjectHeaderSize)) {
        ByteCursor header = list;
        ObjectView object;
        object.guid = header.Take(sizeof(Guid));
        const std::uint64_t objectSize = header.Le64();
        if (objectSize < kObjectHeaderSize) return;
        ByteCursor whole = list.Slice(objectSize);
        if (list.Failed()) return;
        whole.Skip(kObjectHeaderSize);
        object.body = whole.Slice(whole.Remaining());
        visit(object);
    }
}

void ReadStreamProperties(ByteCursor body, AsfHeaderInfo& info) {
    // stream type 16, error correction type 16, time offset 8, type data
    // length 4, error correction length 4, flags 2, reserved 4, type data.
    if (!body.Has(54)) return;
    const bool audio = NextIsGuid(body, kAudioMedia);
    body.Skip(40);
    const std::uint32_t typeDataLength = body.Le32();
    body.Skip(4);
    const std::uint16_t flags = body.Le16();
    body.Skip(4);
    if (flags & 0x8000) info.isProtected = true;  // encrypted content flag
    if (!audio || typeDataLength < sizeof(WaveFormatRecord)) return;
    const std::span<const std::uint8_t> format = body.Take(typeDataLength);
    if (body.Failed()) return;
    AsfAudioStream stream;
    stream.streamNumber = static_cast<std::uint16_t>(flags & 0x7F);
    std::memcpy(&stream.format, format.data(), sizeof(WaveFormatRecord));
    info.audioStreams.push_back(stream);
}

void ReadFileProperties(ByteCursor body, AsfHeaderInfo& info) {
    // file id 16, file size 8, creation date 8, packet count 8, play
    // duration 8, send duration 8, preroll 8 (ms), flags 4, sizes 12.
    if (!body.Has(80)) return;
    body.Skip(40);
    const std::uint64_t play100ns = body.Le64();
    body.Skip(8);
    const std::uint64_t prerollMs = body.Le64();
    const std::uint64_t playMs = play100ns / 10000;
    info.durationMs = playMs > prerollMs ? playMs - prerollMs : 0;
}

// An extended stream properties object: 64 bytes of fixed fields, then names
// and payload extension systems of variable size, then an optional stream
// properties object.
void ReadExtendedStreamProperties(ByteCursor body, AsfHeaderInfo& info) {
    ByteCursor fixed = body.Slice(64);
    if (body.Failed()) return;
    fixed.Skip(60);
    const std::uint16_t nameCount = fixed.Le16();
    const std::uint16_t systemCount = fixed.Le16();
    for (std::uint16_t i = 0; i < nameCount; ++i) {
        body.Skip(2);  // language index
        body.Skip(body.Le16());
    }
    for (std::uint16_t i = 0; i < systemCount; ++i) {
        body.Skip(18);  // GUID, data size
        body.Skip(body.Le32());
    }
    if (body.Failed()) return;
    ForEachObject(body, [&info](const ObjectView& embedded) {
        if (embedded.Is(kStreamPropertiesObject)) ReadStreamProperties(embedded.body, info);
    });
}

void ReadHeaderExtension(ByteCursor body, AsfHeaderInfo& info) {
    // reserved GUID 16, reserved 2, data size 4, then objects.
    if (!body.Skip(18)) return;
    const std::uint32_t dataSize = body.Le32();
    if (body.Failed()) return;
    ForEachObject(body.Slice(std::min<std::uint64_t>(dataSize, body.Remaining())), [&info](const ObjectView& inner) {
        if (inner.Is(kAdvancedContentEncryptionObject)) info.isProtected = true;
        if (inner.Is(kExtendedStreamPropertiesObject)) ReadExtendedStreamProperties(inner.body, info);
    });
}

}  // namespace

std::uint64_t AsfHeaderSize(const std::uint8_t* data, std::size_t size) {
    ByteCursor prefix(data, size);
    if (!prefix.Has(kAsfHeaderPrefixSize) || !NextIsGuid(prefix, kHeaderObject)) return 0;
    prefix.Skip(sizeof(Guid));
    const std::uint64_t headerSize = prefix.Le64();
    return headerSize >= kAsfHeaderPrefixSize ? headerSize : 0;
}

AsfHeaderInfo ParseAsfHeader(const std::uint8_t* data, std::size_t size) {
    AsfHeaderInfo info;
    const std::uint64_t headerSize = AsfHeaderSize(data, size);
    ByteCursor file(data, size);
    ByteCursor header = file.Slice(headerSize);
    if (headerSize == 0 || file.Failed()) return info;
    info.valid = true;
    info.headerSize = headerSize;
    header.Skip(kAsfHeaderPrefixSize);
    // The object count is not trusted: every object that fits is looked at,
    // so that no encryption object can hide behind a short count.
    ForEachObject(header, [&](const ObjectView& object) {
        if (object.Is(kContentEncryptionObject) || object.Is(kExtendedContentEncryptionObject)) {
            info.isProtected = true;
        } else if (object.Is(kStreamPropertiesObject)) {
            ReadStreamProperties(object.body, info);
        } else if (object.Is(kFilePropertiesObject)) {
            ReadFileProperties(object.body, info);
        } else if (object.Is(kHeaderExtensionObject)) {
            ReadHeaderExtension(object.body, info);
        }
    });
    return info;
}

}  // namespace kestrov::wma
