// The content probe behind the reader table: first bytes -> family, past
// ID3v2 tags of any length, and the reader a source's content chooses when
// its extension names one of our own readers.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pipeline/OutputStage.h"
#include "engine/readers/Readers.h"
#include "engine/readers/SourceProbe.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using enum SourceFamily;

// Only a view: the string must outlive the span, as the heads in the case table do.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An ID3v2 header of the given version whose body is `size` bytes, syncsafe.
std::string Id3Header(int version, std::uint32_t size, std::uint8_t flags = 0) {
    std::string header = "ID3";
    header += static_cast<char>(version);
    header += '\0';
    header += static_cast<char>(flags);
    // Seven bits a byte, highest first, with the top bit left clear: 100000 becomes 00 06 0D 20.
    // The size counts the body alone, not these ten header bytes.
    for (int shift = 21; shift >= 0; shift -= 7) header += static_cast<char>((size >> shift) & 0x7F);
    return header;
}

// The length is given because the bytes contain a zero, at which a plain literal would end after
// ten of the sixteen.
const std::string kAsfGuid("\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C", 16);
const std::string kMp3Frame("\xFF\xFB\x90\x64", 4);  // MPEG-1 Layer III, 128 kbit/s, 44.1 kHz

TEST(SourceProbe, FirstBytesNameTheFamily) {
    struct Case {
        const char* name;
        std::string head;
        SourceFamily family;
    };
    // Heads with zero bytes need an explicit length for the same reason. The MP4 literal is split
    // since the `f` of `ftyp` is a hex digit and would be read as part of \x20. The tag with a
    // footer is followed by 12 bytes to skip, 2 of body and 10 of footer. A valid tag with nothing
    // known behind it counts as MPEG audio, but a malformed tag header makes the head unknown,
    // even with FLAC after it.
    const std::vector<Case> cases = {
        {"RIFF WAVE", std::string("RIFF\x24\0\0\0WAVEfmt ", 16), kWave},
        {"RIFX WAVE", std::string("RIFX\0\0\0\x24WAVE", 12), kWave},
        {"RF64 WAVE", std::string("RF64\xFF\xFF\xFF\xFFWAVEds64", 16), kWave},
        {"RIFF AVI", std::string("RIFF\0\0\0\0AVI LIST", 16), kLibrary},
        {"RIFF of another form", std::string("RIFF\0\0\0\0CDXA", 12), kUnknown},
        {"RIFF cut before its form", "RIFF\x24", kUnknown},
        {"FLAC", std::string("fLaC\0\0\0\x22", 8), kFlac},
        {"Ogg", std::string("OggS\0\x02", 6), kOgg},
        {"ASF", kAsfGuid, kAsf},
        {"ASF cut short", kAsfGuid.substr(0, 15), kUnknown},
        {"MP4",
         std::string("\0\0\0\x20"
                     "ftypM4A ",
                     12),
         kMp4},
        {"AIFF", std::string("FORM\0\0\0\0AIFFCOMM", 16), kIff},
        {"DSDIFF", std::string("FRM8\0\0\0\0\0\0\0\0DSD ", 16), kIff},
        {"FORM of another kind", std::string("FORM\0\0\0\0ILBM", 12), kUnknown},
        {"Matroska", "\x1A\x45\xDF\xA3\x9F", kMatroska},
        {"WavPack", "wvpk", kLibrary},
        {"CAF", "caff", kLibrary},
        {"AC-3 sync", "\x0B\x77\x12\x34", kLibrary},
        {"Layer III frame", kMp3Frame, kMpegAudio},
        {"Layer II frame", "\xFF\xFD\x90\x64", kMpegAudio},
        {"ADTS frame", "\xFF\xF1\x50\x80", kAdts},
        {"frame sync with a bad bitrate", "\xFF\xFB\xF0\x64", kUnknown},
        {"frame sync of the reserved version", "\xFF\xEB\x90\x64", kUnknown},
        {"frame sync cut short", "\xFF\xFB\x90", kUnknown},
        {"nothing", "", kUnknown},
        {"text", "not audio at all\n", kUnknown},
        {"ID3v2.3 then FLAC", Id3Header(3, 6) + std::string(6, '\0') + "fLaC", kFlac},
        {"ID3v2.4 with a footer then Ogg", Id3Header(4, 2, 0x10) + std::string(12, '\0') + "OggS", kOgg},
        {"two tags then a WAV", Id3Header(3, 0) + Id3Header(4, 0) + std::string("RIFF\0\0\0\0WAVE", 12), kWave},
        {"ID3v2 then an MPEG frame", Id3Header(3, 0) + kMp3Frame, kMpegAudio},
        {"ID3v2 then padding", Id3Header(3, 0) + std::string(20, '\0'), kMpegAudio},
        {"ID3v2 reaching past the head", Id3Header(3, 0x0FFFFFFF), kMpegAudio},
        {"ID3 header cut short", std::string("ID3\x03\0\0\0", 7), kUnknown},
        {"ID3 with a size byte over 7 bits", std::string("ID3\x03\0\0\0\0\x80\0", 10) + "fLaC", kUnknown},
        {"ID3 of an unknown version", Id3Header(9, 0) + "fLaC", kUnknown},
    };
    for (const Case& c : cases) EXPECT_EQ(FamilyOfHead(Bytes(c.head)), c.family) << c.name;
}

TEST(SourceProbe, FileProbeStepsOverLongTagsAndNeverWaitsOnAFifo) {
    test::TestFolder folder;
    // A 100 kB tag (a cover picture) before a FLAC stream.
    const std::string tagged =
        folder.WriteFile("tagged.mp3", Id3Header(3, 100000) + std::string(100000, '\0') + "fLaC");
    // The marker sits at offset 100010, behind header and body, so the probe has to seek past the
    // tag instead of relying on one short read from the start.
    EXPECT_EQ(FamilyOfFile(tagged), kFlac);
    EXPECT_EQ(FamilyOfFile(folder.WriteFile("plain.wav", kMp3Frame + std::string(400, '\0'))), kMpegAudio);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here: a
    // probe that waited would hang the test. Folders and missing files end as unknown too, without
    // an error of their own.
    ASSERT_EQ(::mkfifo((folder / "fifo.wav").c_str(), 0600), 0);
    EXPECT_EQ(FamilyOfFile(folder / "fifo.wav"), kUnknown);
    EXPECT_EQ(FamilyOfFile(folder.MakeFolder("folder.wav")), kUnknown);
    EXPECT_EQ(FamilyOfFile(folder / "missing.wav"), kUnknown);
}

// Factories that only say which of them was asked.
std::string chosen;
// The letter is a template argument, so each table entry is a function of its own that needs no
// captured state. It leaves its letter in `chosen` and returns a bare Reader, since the caller
// checks only for null.
template <char kName>
std::unique_ptr<Reader> RecordingFactory(const std::string&, ConversionContext&, ConvertError&) {
    chosen = kName;
    return std::make_unique<Reader>();
}

TEST(SourceProbe, ContentChoosesTheReaderWhereTheExtensionNamesOneOfOurOwn) {
    test::TestFolder folder;
    ReaderTable readers{{{".WAV", RecordingFactory<'W'>},
                         {".MP3", RecordingFactory<'M'>},
                         {".FLAC", RecordingFactory<'L'>},
                         {".XYZ", RecordingFactory<'X'>}}};
    // Answers L just as the .FLAC entry does, so L in the cases means the library, whether reached
    // by extension or by content. The .XYZ entry has a letter of its own, which shows that FLAC
    // content passes it over.
    readers.byContent = RecordingFactory<'L'>;
    const std::string flac = "fLaC";
    const std::string wave("RIFF\x24\0\0\0WAVEfmt ", 16);
    struct Case {
        const char* name;
        std::string content;
        std::string expected;  // the factory asked; empty: none
    };
    const std::vector<Case> cases = {
        {"x.mp3", flac, "L"},  // the library's content under our extension
        {"x.MP3", wave, "W"},  // another of our own
        {"x.wav", Id3Header(3, 0) + kMp3Frame, "M"},
        {"x.wav", "not audio", "W"},  // nothing known: the extension's reader says why
        {"x.mp3", kMp3Frame, "M"},
        {"x.flac", wave, "L"},  // the library probes for itself
        {"x.xyz", flac, "L"},
        {"x.abc", flac, ""},  // no reader for the extension
    };
    ConversionSettings settings;
    // An empty table is enough: the recording factories ignore their context and write nothing.
    WriterTable writers;
    for (const Case& c : cases) {
        // Otherwise a row in which no factory is asked would still show the letter of the row
        // before.
        chosen.clear();
        ConversionContext context(settings, writers);
        ConvertError code = ConvertError::kNoMemory;
        const std::string path = folder.WriteFile(c.name, c.content);
        const std::unique_ptr<Reader> reader = CreateReader(readers, path, context, code);
        EXPECT_EQ(chosen, c.expected) << c.name << " " << c.content;
        // With no entry for the extension, the content does not help: x.abc holds FLAC and still
        // gets no reader.
        EXPECT_EQ(reader != nullptr, !c.expected.empty()) << c.name;
    }
}

}  // namespace
}  // namespace kestrov
