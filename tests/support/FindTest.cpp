/*
 * Checks which entries SFind reports for a pattern and a folder, in what order, and with which
 * full path and folder flag. A helper runs a search to its end and collects the results, so most
 * checks compare complete lists. The fixture fills a folder with files, a subfolder and a link,
 * while the test of empty and missing folders makes its own folder and calls SFind directly.
 */
#include "support/SFind.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "TestFolder.h"

namespace kestrov {
namespace {

using test::ScopedCurrentFolder;
using test::TestFolder;

struct Listed {
    std::string name;
    std::string fullPath;
    bool isFolder;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) {
    *out << listed.fullPath << (listed.isFolder ? " (folder)" : "");
}

std::vector<Listed> List(const std::string& pattern, const std::string& folder) {
    std::vector<Listed> listed;
    SFind find(pattern, folder);
    while (find.Next()) listed.push_back({find.EntryName(), find.FullPath(), find.IsFolder()});
    // Asks once more after the end, so each search made through this helper also proves that
    // Next() does not start over.
    EXPECT_FALSE(find.Next()) << "the end stays the end";
    return listed;
}

class FindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made out of order, so that the listing has to sort.
        dir_.WriteFile("noext");
        dir_.WriteFile("b.wav");
        dir_.MakeFolder("c.dir");
        dir_.WriteFile("a.mp3");
        dir_.WriteFile(".hidden");
        dir_.WriteFile("B.WAV");
        // The link points at a folder and is expected to be listed as one, so the folder flag
        // describes the target, not the link.
        std::filesystem::create_symlink(dir_ / "c.dir", dir_ / "link");
    }
    TestFolder dir_;
};

TEST_F(FindTest, StarDotStarListsEveryEntryInByteOrderWithoutDotEntries) {
    const std::string folder = dir_.Path() + "/";
    // Byte order puts "." (0x2E) before capitals and capitals before small letters, so "B.WAV"
    // comes well ahead of "b.wav".
    const std::vector<Listed> expected = {
        {".hidden", folder + ".hidden", false}, {"B.WAV", folder + "B.WAV", false}, {"a.mp3", folder + "a.mp3", false},
        {"b.wav", folder + "b.wav", false},     {"c.dir", folder + "c.dir", true},  {"link", folder + "link", true},
        {"noext", folder + "noext", false},
    };
    // The pattern "*.*" has to match "noext" as well, although that name has no dot.
    EXPECT_EQ(List("*.*", dir_.Path()), expected);  // folder without "/"
    EXPECT_EQ(List("*", folder), expected);         // folder with "/"
}

TEST_F(FindTest, PatternSelectsMatchingNamesOnly) {
    const std::vector<Listed> expected = {{"b.wav", dir_ / "b.wav", false}};
    EXPECT_EQ(List("*.wav", dir_.Path()), expected);  // case matters, as the file system's names do
    EXPECT_EQ(List("a.mp3", dir_.Path()).size(), 1u);
    EXPECT_TRUE(List("*.wma", dir_.Path()).empty());
}

TEST_F(FindTest, EmptyFolderSearchesTheCurrentFolder) {
    ScopedCurrentFolder inside(dir_.Path());
    // With no folder given, the full path is the bare name with no slash in front, so it is valid
    // only relative to the current folder.
    const std::vector<Listed> expected = {{"b.wav", "b.wav", false}};
    EXPECT_EQ(List("*.wav", ""), expected);
}

TEST(FindEmptyTest, EmptyOrMissingFolderYieldsNothing) {
    TestFolder dir;
    SFind empty("*.*", dir.Path());
    EXPECT_FALSE(empty.Next());
    EXPECT_EQ(empty.EntryName(), "");
    EXPECT_FALSE(empty.IsFolder());

    SFind missing("*.*", dir / "missing");
    // A missing folder looks the same as an empty one here: the first Next() returns false.
    EXPECT_FALSE(missing.Next());
}

}  // namespace
}  // namespace kestrov
