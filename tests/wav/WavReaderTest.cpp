// The WAV reader's header walk and blocks, on crafted files: one table of
// layouts, each with the code it must give and the blocks it must hand on.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/readers/WavReader.h"
#include "tests/wav/WavTestSupport.h"

namespace kestrov::test {
namespace {

// ---- crafted files ----

using Bytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of v, lowest first: Put(b, 0x1234, 2) adds 34 12. `bytes` may be
// at most 4, since shifting a 32-bit value by 32 is undefined.
void Put(Bytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Copies exactly four characters without the terminator, so a tag must have four, as "fmt " does
// with its space.
void Put(Bytes& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

// A chunk: id, declared size (its body's length unless told), body, and the
// pad byte after an odd body unless told otherwise.
Bytes Chunk(const char* id, const Bytes& body, std::int64_t declared = -1, bool pad = true) {
    Bytes b;
    Put(b, id);
    // `declared` is 64 bits wide so that -1 can mean "the true size" while 0xFFFFFFFF remains a
    // size that can be declared. The pad byte added below is not counted, as RIFF requires.
    Put(b, declared < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(declared), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (pad && body.size() % 2) b.push_back(0);
    return b;
}

// A fmt body: the record's fields, then as much of (extra size, extra bytes) as `length` keeps.
Bytes Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t blockAlign, std::uint16_t bits,
          std::size_t length = 16, std::uint16_t extraSize = 0, Bytes extra = {}) {
    Bytes b;
    Put(b, tag, 2);
    Put(b, channels, 2);
    Put(b, rate, 4);
    // The byte rate follows from the rate and block align in 32-bit arithmetic and may wrap:
    // 0xFFFFFFFF * 2 is stored as 0xFFFFFFFE.
    Put(b, rate * blockAlign, 4);
    Put(b, blockAlign, 2);
    Put(b, bits, 2);
    Put(b, extraSize, 2);
    b.insert(b.end(), extra.begin(), extra.end());
    // Cuts the record where the case wants it: 14 drops the bit width, 16 the extra size, and 18
    // keeps the extra size but none of the extra bytes. A length beyond what was built adds zeros.
    b.resize(length);
    return b;
}

// An EXTENSIBLE fmt body of 40 bytes whose sub-format stands for `subTag`.
Bytes Extensible(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t subTag,
                 std::size_t length = 40) {
    // The extension takes 2 + 4 + 4 + 12 = 22 bytes, the extra size passed to Fmt, and with the 18
    // bytes before it gives the body of 40. With `length` 18 the extension is cut off while the
    // record still claims 22 bytes.
    Bytes ext;
    Put(ext, bits, 2);                     // valid bits
    Put(ext, channels == 1 ? 4u : 3u, 4);  // channel mask
    Put(ext, subTag, 4);
    const Bytes guidTail = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    ext.insert(ext.end(), guidTail.begin(), guidTail.end());
    return Fmt(0xFFFE, channels, rate, static_cast<std::uint16_t>(channels * bits / 8), bits, length, 22, ext);
}

// Bytes that change from one to the next, so that an offset error shows.
Bytes Pattern(std::size_t n) {
    Bytes b(n);
    // Starts 3, 10, 17, 24 and repeats after 251 bytes. Since 251 does not divide the usual block
    // of 48000 bytes, a lost or repeated block shifts the sequence and shows. Pattern(n) is also
    // the beginning of any longer Pattern, which lets a test compare a shortened result.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + 3) % 251);
    return b;
}

// "RIFF", its size (the true one unless told), a form type and the chunks.
Bytes Riff(const std::vector<Bytes>& chunks, std::int64_t riffSize = -1, const char* form = "WAVE") {
    Bytes body;
    Put(body, form);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Put(b, "RIFF");
    // The RIFF size counts the form type and the chunks but not the 8 bytes before them. The cases
    // spell sizes out that way: 4 + 24 + 8 is the form type, a whole 16-byte fmt chunk and the
    // header of the next chunk.
    Put(b, riffSize < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(riffSize), 4);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// 8000 Hz 16-bit mono: blocks of 48000 bytes.
Bytes Mono16() {
    // 8000 frames of 2 bytes make 16000 bytes a second, and a block is three seconds of that.
    return Fmt(1, 1, 8000, 2, 16);
}

// The same file with the data chunk's declared size and the RIFF size replaced.
Bytes WithSizes(std::uint32_t riffSize, std::uint32_t dataSize, std::size_t dataBytes) {
    // No pad byte is added, so the file ends with the last data byte. With an unknown size the
    // reader measures the data by the end of the file, and a pad would turn 999 bytes into 1000.
    Bytes b = Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(dataBytes), dataSize, false)});
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return b;
}

// A big-endian file: every field turned round, and the 16-bit samples too,
// so that it holds Pattern(n) once read.
Bytes Rifx(std::size_t n) {
    // The counterpart of Put with the highest byte first: 16 in four bytes is 00 00 00 10.
    auto be = [](Bytes& b, std::uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    Bytes b;
    Put(b, "RIFX");
    // The form type, the fmt chunk of 8 + 16 bytes, the data header and the samples.
    be(b, static_cast<std::uint32_t>(4 + 24 + 8 + n), 4);
    Put(b, "WAVE");
    Put(b, "fmt ");
    be(b, 16, 4);
    be(b, 1, 2);
    be(b, 2, 2);
    be(b, 8000, 4);
    be(b, 32000, 4);
    be(b, 4, 2);
    be(b, 16, 2);
    Put(b, "data");
    be(b, static_cast<std::uint32_t>(n), 4);
    const Bytes samples = Pattern(n);
    // Swaps the two bytes of each sample. n has to be even, since an odd last byte would be
    // counted in the data size but not written.
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        b.push_back(samples[i + 1]);
        b.push_back(samples[i]);
    }
    return b;
}

// RF64: the 32-bit sizes say "look in ds64", which holds the true ones.
Bytes Rf64(std::size_t n) {
    Bytes ds64;
    Put(ds64, 0, 4);  // RIFF size, low and high: not needed to read
    Put(ds64, 0, 4);
    // The data size and the sample count are 64-bit values, written low half first. A 16-bit mono
    // sample takes 2 bytes, hence n / 2 below.
    Put(ds64, static_cast<std::uint32_t>(n), 4);
    Put(ds64, 0, 4);
    Put(ds64, static_cast<std::uint32_t>(n / 2), 4);
    Put(ds64, 0, 4);
    Put(ds64, 0, 4);  // no table
    // Built as an ordinary RIFF file whose RIFF and data sizes are both 0xFFFFFFFF. Relabelling
    // its first four bytes afterwards makes it RF64.
    Bytes b = Riff({Chunk("ds64", ds64), Chunk("fmt ", Mono16()), Chunk("data", Pattern(n), 0xFFFFFFFF)}, 0xFFFFFFFF);
    std::memcpy(b.data(), "RF64", 4);
    return b;
}

// Samples of 64-bit float.
Bytes Doubles(std::size_t count) {
    Bytes b(count * 8);
    for (std::size_t i = 0; i < count; ++i) {
        // The values run from -0.5 to 0.495, inside full scale, so a conversion to 32-bit float
        // has nothing to clip.
        const double v = static_cast<double>(i % 200) / 200.0 - 0.5;
        std::memcpy(b.data() + 8 * i, &v, 8);
    }
    return b;
}

Bytes Fact(std::uint32_t frames) {
    Bytes b;
    Put(b, frames, 4);
    return b;
}

// IMA ADPCM 8000 Hz mono in 256-byte blocks of 505 samples, and bytes that
// decode as such blocks (a step index of 0 in every block's header).
Bytes ImaMono() {
    // 505 is 0x01F9, stored as F9 01. A mono block has a 4-byte header that carries one sample,
    // and the other 252 bytes hold two each: 1 + 504 = 505.
    return Fmt(0x11, 1, 8000, 256, 4, 20, 2, {0xF9, 0x01});
}
Bytes ImaBlocks(std::size_t n) {
    Bytes b = Pattern(n);
    // Zeroes the two header bytes after the first sample. Raw pattern bytes could give a step
    // index above 88, the highest the codec defines. The loop condition leaves a cut-off header at
    // the end alone.
    for (std::size_t at = 0; at + 4 <= n; at += 256) b[at + 2] = b[at + 3] = 0;
    return b;
}

// ---- a writer that records what reaches it ----

struct Recording {
    // What the writer side saw: the format it was opened with, the length of each Write and the
    // bytes joined together. Setting `refuse` before the reader is made turns the run into one
    // whose output does not open.
    WaveFormat format{};
    std::vector<std::uint32_t> blocks;
    Bytes bytes;
    bool refuse = false;
};
// The writer table holds a plain function with no argument for test state, so the current
// Recording is reached through this pointer. A test sets it before making a reader and keeps the
// Recording alive until blocks have stopped coming.
Recording* recording = nullptr;

// Copies the bytes during the call, so the record does not depend on the caller's buffer
// afterwards.
class RecordingWriter : public Writer {
public:
    bool Write(const std::uint8_t* data, std::uint32_t length) override {
        recording->blocks.push_back(length);
        recording->bytes.insert(recording->bytes.end(), data, data + length);
        return true;
    }
};

// A writer object is returned even when `opened` is false, so a refusal reaches the reader through
// the flag and not through a null pointer.
std::unique_ptr<Writer> CreateRecordingWriter(ConversionContext&, const WaveFormat* input, bool& opened) {
    recording->format = *input;
    opened = !recording->refuse;
    return std::make_unique<RecordingWriter>();
}

const WriterTable& RecordingWriters() {
    // Being a static local, the table outlives the contexts that are given a reference to it. It
    // has an entry for the WAV target alone.
    static const WriterTable table{{{kOutputWav, CreateRecordingWriter}}};
    return table;
}

// ---- the table ----

struct WalkCase {
    const char* name;
    // A function and not the bytes themselves, so a file is built when its test runs and not for
    // the whole table at program start.
    std::function<Bytes()> file;
    // The code expected once the reader is made. The fields below are compared only when it is
    // kOk.
    ConvertError code;
    std::size_t blocks = 0;                         // Write calls that reach the writer
    std::uint32_t bytes = 0;                        // PCM bytes in all
    std::uint16_t decodedTag = 0, decodedBits = 0;  // checked when not 0
    bool decoded = false;                           // the PCM comes from a decoder, not from the data chunk as it is
};

// Lets googletest print a failing row by its name.
void PrintTo(const WalkCase& row, std::ostream* os) {
    *os << row.name;
}

constexpr ConvertError kOk = ConvertError::kOk, kCodec = ConvertError::kCodecUnavailable,
                       kRead = ConvertError::kReadFailed, kOutput = ConvertError::kOutputFailed,
                       kFormat = ConvertError::kFormatUnsupported;

const WalkCase kWalkCases[] = {
    // Layouts that read.
    {"Canonical",
     [] {
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(20000))});
     },
     kOk, 1, 20000, 1, 16},
    {"ThreeSecondBlocks",
     [] {
         // 100000 bytes split into 48000 + 48000 + 4000, hence three blocks.
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100000))});
     },
     kOk, 3, 100000},
    {"FullRecordFmt",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 16, 18)), Chunk("data", Pattern(10))});
     },
     kOk, 1, 10},
    {"OddListSkippedWithPad",
     [] {
         // The 27-byte body is followed by a pad byte that its size does not count. The reader has
         // to step over 28 bytes to meet the data header.
         return Riff({Chunk("fmt ", Mono16()), Chunk("LIST", Pattern(27)), Chunk("data", Pattern(998))});
     },
     kOk, 1, 998},
    {"OddListWithoutPadLosesTheWalk",
     [] {
         // Here the pad is missing, so skipping 28 bytes lands one byte inside the "data" tag and
         // the chunk is not recognised.
         return Riff({Chunk("fmt ", Mono16()), Chunk("LIST", Pattern(27), -1, false), Chunk("data", Pattern(999))});
     },
     kRead},
    {"ShortFmtSkipped",
     [] {
         // A 12-byte body is too short to be a format record. It must be passed over without
         // stopping the search for a usable one.
         return Riff({Chunk("fmt ", Pattern(12)), Chunk("fmt ", Mono16()), Chunk("data", Pattern(8))});
     },
     kOk, 1, 8},
    {"FourteenByteFmtHasItsWidthWorkedOut",
     [] {
         // A 14-byte body ends before the bit width, which then follows from the frame: 4 bytes
         // over 2 channels is 16 bits.
         return Riff({Chunk("fmt ", Fmt(1, 2, 8000, 4, 0, 14)), Chunk("data", Pattern(400))});
     },
     kOk, 1, 400, 1, 16},
    {"DataBeforeFmt",
     [] {
         // The data is met before its format is known, so the reader has to remember where it was
         // and come back to it.
         return Riff({Chunk("data", Pattern(20000)), Chunk("fmt ", Mono16())});
     },
     kOk, 1, 20000},
    {"DataBeforeFmtFarIntoTheFile",
     [] {
         return Riff({Chunk("data", Pattern(100000)), Chunk("fmt ", Mono16())});
     },
     kOk, 3, 100000},
    {"DataBeforeFmtBeyondTheRiffLength",
     [] {
         // The RIFF size ends exactly after the data chunk. The fmt chunk is in the file but
         // outside the RIFF, so it does not count.
         return Riff({Chunk("data", Pattern(2000)), Chunk("fmt ", Mono16())}, 4 + 8 + 2000);
     },
     kRead},
    {"RiffLengthEndsBeforeData",
     [] {
         // The RIFF ends in the middle of the data chunk's header, so that chunk counts as absent.
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100))}, 4 + 24 + 4);
     },
     kRead},
    {"RiffLengthEndsAtTheDataHeader",
     [] {
         // Four bytes more than in the case before take in the whole data header. That is enough:
         // the body is read in full although it lies beyond the declared end.
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100))}, 4 + 24 + 8);
     },
     kOk, 1, 100},
    {"RiffLengthUnknown",
     [] {
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100))}, 0xFFFFFFFF);
     },
     kOk, 1, 100},
    {"EmptyData",
     [] {
         // No data is not an error: the reader opens with kOk and the writer gets no call.
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", {})});
     },
     kOk, 0, 0},
    {"DataLongerThanTheFile",
     [] {
         // The data chunk promises twice what the file holds. What is there still arrives, and the
         // reader opens with kOk.
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100000), 200000)});
     },
     kOk, 3, 100000},
    // What writers to a pipe leave: the data and the RIFF size unknown.
    {"DataSize7FFFF000", [] { return WithSizes(0x7FFFF024, 0x7FFFF000, 100000); }, kOk, 3, 100000},
    {"DataSizeFFFFFFFF", [] { return WithSizes(0xFFFFFFFF, 0xFFFFFFFF, 100000); }, kOk, 3, 100000},
    {"DataSizeZero", [] { return WithSizes(0, 0, 100000); }, kOk, 3, 100000},
    {"RiffSizeZero", [] { return WithSizes(0, 100000, 100000); }, kOk, 3, 100000},
    {"UnknownSizeShortOfABlockInWholeFrames", [] { return WithSizes(0xFFFFFFFF, 0xFFFFFFFF, 999); }, kOk, 1, 998},
    {"LargeChunksBeforeData",
     [] {
         // The odd bext size also needs its pad skipped. The 50000 bytes of data then make blocks
         // of 48000 and 2000.
         return Riff({Chunk("fmt ", Mono16()), Chunk("bext", Pattern(150001)), Chunk("iXML", Pattern(200000)),
                      Chunk("data", Pattern(50000))});
     },
     kOk, 2, 50000},
    {"FirstFmtCounts",
     [] {
         // The block count shows which record was used. At 8000 Hz mono 50000 bytes make two
         // blocks, while the second record's three seconds are 529200 bytes and would make one.
         return Riff({Chunk("fmt ", Mono16()), Chunk("fmt ", Fmt(1, 2, 44100, 4, 16)), Chunk("data", Pattern(50000))});
     },
     kOk, 2, 50000, 1, 16},
    {"BigEndianRifx", [] { return Rifx(40000); }, kOk, 1, 40000, 1, 16},
    {"Rf64SizesFromDs64", [] { return Rf64(100000); }, kOk, 3, 100000, 1, 16},
    {"DoubleFloatAsFloat",
     [] {
         // 2000 doubles are 1000 stereo frames. As 32-bit floats a frame takes 8 bytes, so 8000
         // bytes come out.
         return Riff({Chunk("fmt ", Fmt(3, 2, 8000, 16, 64, 18)), Chunk("data", Doubles(2000))});
     },
     kOk, 1, 8000, 3, 32, true},
    {"FactTrimsBlockPadding",
     [] {
         // Two blocks decode to 2 * 505 = 1010 samples, but the fact chunk says 600, so 600 * 2 =
         // 1200 bytes are handed on.
         return Riff({Chunk("fmt ", ImaMono()), Chunk("fact", Fact(600)), Chunk("data", ImaBlocks(512))});
     },
     kOk, 1, 1200, 1, 16, true},
    {"UnfinishedImaInWholeBlocks",
     [] {
         // 640 bytes are two and a half blocks. With the size unknown the half block is left out,
         // and 1010 samples make 2020 bytes.
         return Riff({Chunk("fmt ", ImaMono()), Chunk("data", ImaBlocks(640), 0xFFFFFFFF, false)}, 0);
     },
     kOk, 1, 2020, 1, 16, true},
    {"MpegBlockAlignZero",
     [] {
         // Unlike IMA ADPCM below, MPEG is accepted with a block align of 0. Pattern never yields
         // 0xFF, with which an MPEG frame header starts, so the decoder finds no frame and nothing
         // is written.
         return Riff({Chunk("fmt ", Fmt(0x55, 1, 44100, 0, 0, 30, 12, {1, 0, 2, 0, 0, 0, 0xA1, 1, 1, 0, 0x71, 5})),
                      Chunk("data", Pattern(100))});
     },
     kOk, 0, 0, 1, 16, true},
    {"EightBitMonoBlocksOfOwnFormat",
     [] {
         // Three seconds at 22050 bytes a second are 66150 bytes, so 70000 bytes take two blocks.
         return Riff({Chunk("fmt ", Fmt(1, 1, 22050, 1, 8)), Chunk("data", Pattern(70000))});
     },
     kOk, 2, 70000, 1, 8},
    {"PaddedFramesCappedBlock",
     [] {
         // Three seconds of 65532-byte frames at 96000 Hz would be about 18.9 GB, more than a
         // 32-bit count can hold. The two frames must still arrive, together in one block of
         // 131064 bytes.
         return Riff({Chunk("fmt ", Fmt(1, 2, 96000, 65532, 16)), Chunk("data", Pattern(2 * 65532))});
     },
     kOk, 1, 2 * 65532},
    {"PcmIgnoresAHugeExtraSize",
     [] {
         // The record claims 65535 extra bytes and has none. PCM needs none, so the claim is
         // harmless here, while for IMA ADPCM a false claim gives kCodec.
         return Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 16, 18, 0xFFFF)), Chunk("data", Pattern(10))});
     },
     kOk, 1, 10},
    {"IeeeFloat",
     [] {
         return Riff({Chunk("fmt ", Fmt(3, 2, 44100, 8, 32, 18)), Chunk("data", Pattern(800))});
     },
     kOk, 1, 800, 3, 32},
    {"Extensible24Bit",
     [] {
         // Sub-format 1 is handed on as a plain PCM record with tag 1 and no extra bytes, and the
         // 100 frames of 6 bytes stay as they are.
         return Riff({Chunk("fmt ", Extensible(2, 48000, 24, 1)), Chunk("data", Pattern(600))});
     },
     kOk, 1, 600, 1, 24},
    {"ExtensibleFloat",
     [] {
         return Riff({Chunk("fmt ", Extensible(1, 48000, 32, 3)), Chunk("data", Pattern(400))});
     },
     kOk, 1, 400, 3, 32},
    // A one-channel codec decodes to consistent one-channel PCM; the decoder is drained.
    {"MuLawMono",
     [] {
         // Each mu-law byte becomes one 16-bit sample: 8001 bytes give 16002. The odd count shows
         // that the last byte is decoded too.
         return Riff({Chunk("fmt ", Fmt(7, 1, 8000, 1, 8, 18)), Chunk("data", Pattern(8001))});
     },
     kOk, 1, 16002, 1, 16, true},
    {"ALawDataLongerThanTheFile",
     [] {
         return Riff({Chunk("fmt ", Fmt(6, 2, 8000, 2, 8, 18)), Chunk("data", Pattern(20000), 90000)});
     },
     kOk, 1, 40000, 1, 16, true},

    // Not a wave file, or none that can be found.
    {"Empty", [] { return Bytes{}; }, kRead},
    {"ShorterThanTheRiffHeader", [] { return Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}; }, kRead},
    {"NotRiff",
     [] {
         Bytes b = Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(10))});
         // The changed letter makes the mark RIFX, so the little-endian sizes are read the other
         // way round: 16 becomes 268435456, and no format record is found.
         b[3] = 'X';
         return b;
     },
     kRead},
    {"AviForm",
     [] {
         return Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(10))}, -1, "AVI ");
     },
     kRead},
    {"NoFmt", [] { return Riff({Chunk("data", Pattern(10))}); }, kRead},
    {"OnlyAShortFmt",
     [] {
         return Riff({Chunk("fmt ", Pattern(12)), Chunk("data", Pattern(10))});
     },
     kRead},
    {"NoData", [] { return Riff({Chunk("fmt ", Mono16())}); }, kRead},
    {"FmtClaimingHugeSize",
     [] {
         // In 32 bits, 20 + 0xFFFFFFF0 would wrap round to 4 and lead the walk back into the
         // header. The case expects a plain refusal.
         return Riff({Chunk("fmt ", Mono16(), 0xFFFFFFF0), Chunk("data", Pattern(10))});
     },
     kRead},
    {"TruncatedFmt",
     [] {
         Bytes b = Riff({Chunk("fmt ", Mono16())});
         // Leaves 6 of the 16 bytes that the chunk's size promises.
         b.resize(b.size() - 10);
         return b;
     },
     kRead},

    // Records that make no sense, or that no decoder takes.
    {"BlockAlignZero",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 2, 44100, 0, 16)), Chunk("data", Pattern(10))});
     },
     kRead},
    {"ChannelsZero",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 0, 44100, 4, 16)), Chunk("data", Pattern(10))});
     },
     kRead},
    {"RateZero",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 2, 0, 4, 16)), Chunk("data", Pattern(10))});
     },
     kRead},
    {"ImaAdpcmBlockAlignZero",
     [] {
         // A block codec can't be cut into blocks of no bytes, so the record itself is refused as
         // kRead, before the question of a decoder.
         return Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 0, 4, 20, 2, {0xF9, 0x01})), Chunk("data", Pattern(10))});
     },
     kRead},
    // Rates and channel counts no target takes.
    {"PcmChannels65535",
     [] {
         // The record agrees with itself, since 65535 channels of 8 bits do make a 65535-byte
         // frame. It is the channel count that is refused, hence kFormat and not kRead.
         return Riff({Chunk("fmt ", Fmt(1, 65535, 8000, 65535, 8)), Chunk("data", Pattern(10))});
     },
     kFormat},
    {"ImaAdpcmChannels65535",
     [] {
         return Riff({Chunk("fmt ", Fmt(0x11, 65535, 8000, 512, 4, 20, 2, {0xF9, 0x01})), Chunk("data", Pattern(10))});
     },
     kFormat},
    {"RateBeyondAnyConversion",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 1, 0xFFFFFFFF, 2, 16)), Chunk("data", Pattern(10))});
     },
     kFormat},
    {"GsmClaimingOneHertz",
     [] {
         // The data is 25 whole blocks of 65 bytes, so the rate of 1 Hz is what gets the file
         // refused.
         return Riff({Chunk("fmt ", Fmt(0x31, 1, 1, 65, 0, 20, 2, {0x40, 0x01})), Chunk("data", Pattern(1625))});
     },
     kFormat},
    // 12 bits in 2-byte containers read as 16-bit; in a frame of other bytes they cannot.
    {"TwelveBitPcm",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 1, 8000, 2, 12)), Chunk("data", Pattern(10))});
     },
     kOk, 1, 10, 1, 16},
    {"TwelveBitPcmInThreeBytes",
     [] {
         return Riff({Chunk("fmt ", Fmt(1, 1, 8000, 3, 12)), Chunk("data", Pattern(9))});
     },
     kCodec},
    {"UnknownTag",
     [] {
         return Riff({Chunk("fmt ", Fmt(0x1234, 1, 8000, 2, 16, 18)), Chunk("data", Pattern(10))});
     },
     kCodec},
    {"ExtensibleUnknownSubFormat",
     [] {
         // Tag 0x55 has a decoder as a plain record, as MpegBlockAlignZero shows, but is not
         // accepted as a sub-format.
         return Riff({Chunk("fmt ", Extensible(2, 48000, 16, 0x55)), Chunk("data", Pattern(10))});
     },
     kCodec},
    {"ExtensibleWithoutItsExtension",
     [] {
         // The body stops after the extra size, so the sub-format that would say PCM or float
         // can't be read.
         return Riff({Chunk("fmt ", Extensible(2, 48000, 16, 1, 18)), Chunk("data", Pattern(10))});
     },
     kCodec},
    {"ImaAdpcmExtraClaimedNotThere",
     [] {
         return Riff({Chunk("fmt ", Fmt(0x11, 1, 8000, 256, 4, 18, 2)), Chunk("data", Pattern(10))});
     },
     kCodec},
};

class WavReaderWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WavReaderWalk, CodeAndBlocks) {
    const WalkCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "source.wav";
    WriteBytes(path, c.file());

    Recording seen;
    // Set before the reader is made, because making it opens the output stage, and that calls
    // CreateRecordingWriter.
    recording = &seen;
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, RecordingWriters());
    // A value that is not one of the codes used here, so a reader that never sets the code fails
    // the comparison below even where kOk is expected.
    ConvertError code = static_cast<ConvertError>(0xFF);  // none yet
    auto reader = CreateWaveReader(path, context, code);
    // A reader comes back even for a refused file. The steps below run on it too and must find it
    // finished, with progress that can be asked for.
    ASSERT_TRUE(reader);
    ASSERT_EQ(code, c.code);
    // The limit turns a reader that never finishes into a failure instead of a hang. The count is
    // not compared with c.blocks, because the last block is written by a call that already returns
    // false.
    std::size_t calls = 0;
    while (reader->ProcessNextBlock()) ASSERT_LT(++calls, 1000u);
    EXPECT_FALSE(reader->ProcessNextBlock()) << "stays finished";
    std::uint32_t progress[2] = {0, 0};
    reader->GetProgress(progress);
    // The reader goes before the pointer is cleared, so a write made while it is destroyed would
    // still find the Recording.
    reader.reset();
    recording = nullptr;
    if (c.code != kOk) return;

    EXPECT_EQ(seen.blocks.size(), c.blocks);
    EXPECT_EQ(seen.bytes.size(), c.bytes);
    EXPECT_LE(progress[1], progress[0]);
    if (c.decodedTag) {
        const WaveFormat& f = seen.format;
        EXPECT_EQ(Field(f.formatTag), c.decodedTag);
        EXPECT_EQ(Field(f.bitsPerSample), c.decodedBits);
        EXPECT_EQ(Field(f.extraSize), 0u);
        // Consistent PCM whatever the source said.
        EXPECT_EQ(Field(f.avgBytesPerSec), f.samplesPerSec * f.blockAlign);
        // A lower bound and not an equality, since a frame may hold more bytes than its samples
        // need.
        EXPECT_GE(Field(f.blockAlign), f.channels * c.decodedBits / 8);
    }
    if (!c.decoded) {
        // Works for shortened results too: 998 bytes kept of 999 equal Pattern(998).
        EXPECT_EQ(seen.bytes, Pattern(c.bytes)) << "the data chunk's body, from its first byte";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, WavReaderWalk, ::testing::ValuesIn(kWalkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& row) { return std::string(row.param.name); });

TEST(WavReader, MissingFileOrFolderCannotBeRead) {
    TempFolder folder;
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, DefaultWriterTable());
    // Joining an empty name gives the path of the folder itself, which exists but can't be read as
    // a file.
    for (const std::string& path : {folder / "absent.wav", folder / ""}) {
        ConvertError code = ConvertError::kOk;
        auto reader = CreateWaveReader(path, context, code);
        EXPECT_EQ(code, kRead) << path;
        EXPECT_FALSE(reader->ProcessNextBlock());
    }
}

TEST(WavReader, OutputStageThatDoesNotOpen) {
    TempFolder folder;
    WriteBytes(folder / "s.wav", Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100))}));
    Recording seen;
    // The source file is sound, so the refusal must come back as kOutput and not be mistaken for a
    // problem with the source.
    seen.refuse = true;
    recording = &seen;
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, RecordingWriters());
    ConvertError code = ConvertError::kOk;
    auto reader = CreateWaveReader(folder / "s.wav", context, code);
    EXPECT_EQ(code, kOutput);
    EXPECT_FALSE(reader->ProcessNextBlock());
    // Checked apart from the return value, because a call that returns false may still have
    // written a block.
    EXPECT_TRUE(seen.blocks.empty());
    recording = nullptr;
}

// The descriptor this process holds open on `path`, or -1.
int OpenDescriptorOf(const std::string& path) {
    // On Linux each entry here is named after a descriptor number and links to what that
    // descriptor has open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // With an error_code a descriptor that has gone by now is skipped instead of throwing. The
        // comparison is by spelling, so `path` must be absolute and free of symbolic links, as the
        // kernel reports it.
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == path) return std::stoi(entry.path().filename().string());
    }
    return -1;
}

TEST(WavReader, AFailedReadIsReportedNotTakenForTheEnd) {
    TempFolder folder;
    const std::string path = folder / "s.wav";
    WriteBytes(path, Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100000))}));
    // PCM is passed on as it is while IMA ADPCM goes through a decoder, so both ways of reading
    // the data are tried.
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "IMA ADPCM" : "PCM");
        if (compressed) WriteBytes(path, Riff({Chunk("fmt ", ImaMono()), Chunk("data", ImaBlocks(256 * 200))}));
        Recording seen;
        recording = &seen;
        ConversionSettings settings = WavSettings();
        ConversionContext context(settings, RecordingWriters());
        ConvertError code = ConvertError::kOk;
        WavReader reader(path, context, code);
        ASSERT_EQ(code, kOk);
        // The source's descriptor now reads a folder: every read fails (EISDIR).
        const int fd = OpenDescriptorOf(path);
        ASSERT_GE(fd, 0);
        const int folderFd = open((folder / "").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(folderFd, 0);
        // dup2 closes the source file and puts the folder under the same number. The reader keeps
        // using its descriptor without noticing the exchange.
        ASSERT_EQ(dup2(folderFd, fd), fd);
        // Just the spare number is closed; the folder stays open under `fd`, which now belongs to
        // the reader.
        close(folderFd);
        EXPECT_FALSE(reader.ProcessNextBlock());
        // The header was read without trouble and `code` was kOk, so a later failure has to reach
        // the caller through the context.
        EXPECT_TRUE(context.failures.Has(RowProblem::kReadFailed));
        EXPECT_TRUE(seen.blocks.empty());
        recording = nullptr;
    }
}

// The data was all there when the file was opened; it then shrank: what was
// read goes on, and the loss is placed in time (8000 Hz mono, 16 bits: 16
// bytes a millisecond).
TEST(WavReader, AFileThatShrinksKeepsWhatWasReadAndSaysWhere) {
    TempFolder folder;
    const std::string path = folder / "s.wav";
    WriteBytes(path, Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100000))}));
    Recording seen;
    recording = &seen;
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, RecordingWriters());
    ConvertError code = ConvertError::kOk;
    WavReader reader(path, context, code);
    ASSERT_EQ(code, kOk);
    // The headers take 12 + 24 + 8 = 44 bytes, so 32000 bytes of data remain of the 100000 found
    // at opening.
    ASSERT_EQ(truncate(path.c_str(), 44 + 32000), 0);
    while (reader.ProcessNextBlock()) {
    }
    // Reading past the new end is an ordinary end of file, not a failed read, so the loss appears
    // in damagedAtMs alone.
    EXPECT_FALSE(context.failures.Has(RowProblem::kReadFailed));
    const Bytes all = Pattern(100000);
    EXPECT_EQ(seen.bytes, Bytes(all.begin(), all.begin() + 32000));
    // 32000 bytes at 16 bytes a millisecond put the loss at 2000 ms.
    EXPECT_EQ(context.damagedAtMs.load(), 2000);
    recording = nullptr;
}

TEST(WavReader, ProgressCountsBytesOfTheDataChunk) {
    TempFolder folder;
    WriteBytes(folder / "s.wav", Riff({Chunk("fmt ", Mono16()), Chunk("data", Pattern(100000))}));
    Recording seen;
    recording = &seen;
    ConversionSettings settings = WavSettings();
    ConversionContext context(settings, RecordingWriters());
    ConvertError code = ConvertError::kOk;
    WavReader reader(folder / "s.wav", context, code);
    ASSERT_EQ(code, kOk);
    std::vector<std::uint32_t> done;
    bool more = true;
    // Progress is taken after the last call as well. Three entries for three blocks show that the
    // call which writes the final 4000 bytes is the one that returns false.
    while (more) {
        more = reader.ProcessNextBlock();
        std::uint32_t progress[2];
        reader.GetProgress(progress);
        // Entry 0 is the total and entry 1 what has been read. The total is the data chunk's body
        // without the headers and stays the same throughout.
        EXPECT_EQ(progress[0], 100000u);
        done.push_back(progress[1]);
    }
    EXPECT_EQ(done, (std::vector<std::uint32_t>{48000, 96000, 100000}));
    recording = nullptr;
}

}  // namespace
}  // namespace kestrov::test
