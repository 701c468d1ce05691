// The table of wave codecs: every row is reachable by its tag and its names,
// and every format a row offers for writing opens both ways, also the rows the
// chooser does not list (so a new row is checked without a test of its own).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "acm/Acm.h"
#include "acm/WaveCodecs.h"

namespace kestrov::acm {
namespace {

TEST(WaveCodecs, EveryRowIsFoundByItsTagAndNames) {
    std::set<std::uint16_t> tags;
    std::set<std::string> commandNames;
    for (const WaveCodec& codec : WaveCodecs()) {
        SCOPED_TRACE(codec.name);
        EXPECT_TRUE(tags.insert(codec.tag).second) << "tag listed twice";
        EXPECT_EQ(FindWaveCodec(codec.tag), &codec);
        std::string name;
        ASSERT_TRUE(FormatTagName(codec.tag, name));
        EXPECT_EQ(name, codec.name);
        if (codec.commandName) {
            EXPECT_TRUE(commandNames.insert(codec.commandName).second) << "command name twice";
        }
        // A codec row checks its records before its streams see them.
        if (codec.openDecoder || codec.openEncoder) {
            EXPECT_NE(codec.readRecord, nullptr);
        }
        if (codec.chooserTarget) {
            EXPECT_NE(codec.formats, nullptr) << "a target with nothing to offer";
        }
    }
    EXPECT_EQ(FindWaveCodec(0x0160), nullptr);
}

TEST(WaveCodecs, EveryWritableFormatOpensFromAndToPcm) {
    std::size_t rowsWithFormats = 0;
    for (const WaveCodec& codec : WaveCodecs()) {
        const auto formats = WritableFormats(codec);
        if (!formats.empty()) ++rowsWithFormats;
        for (const FormatChoice& choice : formats) {
            const WaveFormat* f = choice.Format();
            std::string description;
            ASSERT_TRUE(FormatDescription(f, description));
            SCOPED_TRACE(std::string(codec.name) + ", " + description);
            EXPECT_EQ(f->formatTag, codec.tag);
            ASSERT_EQ(choice.bytes.size(), sizeof(WaveFormat) + f->extraSize);
            for (std::uint16_t bits : {std::uint16_t{16}, std::uint16_t{24}}) {
                const WaveFormat pcm = MakePcmFormat(f->samplesPerSec, f->channels, bits);
                std::unique_ptr<Stream> encoder, decoder;
                EXPECT_EQ(OpenStream(&pcm, f, encoder), kAcmOk);
                EXPECT_EQ(OpenStream(f, &pcm, decoder), kAcmOk);
            }
        }
    }
    EXPECT_GE(rowsWithFormats, 7u);  // PCM, float and the codecs at least
}

}  // namespace
}  // namespace kestrov::acm
