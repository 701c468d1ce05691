// The tag copy from file to file, for every kind TagLib writes, also those
// the program has no reader or writer for yet.
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/tags/TagCopy.h"
#include "tests/engine/tags/TagFixtures.h"

namespace kestrov {
namespace {

using test::Kind;

const Kind kTargets[] = {"wav", "mp3", "wma", "flac", "ogg", "opus", "m4a"};
// AIFF is a source only.
const Kind kSources[] = {"wav", "mp3", "wma", "flac", "ogg", "opus", "m4a", "aiff"};

class TagCopyFrom : public ::testing::TestWithParam<Kind> {};

TEST_P(TagCopyFrom, EveryKindGetsTheFixedSetAndTheCover) {
    const Kind& source = GetParam();
    test::TestFolder folder;
    const std::string cover = test::ReadBytes(test::MakeCover(folder));
    ASSERT_GT(cover.size(), 250000u);
    const std::string sourcePath = test::MakeAudio(folder, "source." + source, source);
    test::WriteFixtureTags(sourcePath, source, cover);
    for (const Kind& target : kTargets) {
        SCOPED_TRACE(source + " to " + target);
        // The output has a name without its kind, as a pending output has.
        const std::string made = test::MakeAudio(folder, "made." + target, target);
        const std::string output = folder / ".KVT-output";
        std::filesystem::rename(made, output);
        ASSERT_TRUE(CopyTags(sourcePath, output, "." + target, TagOptions{}));
        test::ExpectFixedTags(output, target, cover, test::ExpectedFields(source, target));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TagCopyFrom, ::testing::ValuesIn(kSources),
                         [](const ::testing::TestParamInfo<Kind>& kind) { return kind.param; });

}  // namespace
}  // namespace kestrov
