/*
 * Checks where temporary files go, how long they live and what range the random numbers keep. Each
 * folder test sets TMPDIR for one scope only, so the variable has its old state again before the
 * next test. The file tests keep the name in a string outside the inner block, because the
 * STempFile must be destroyed before its file can be seen to be gone.
 */
#include "support/STempFile.h"

#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "support/SFile.h"

namespace kestrov {
namespace {

using test::ScopedEnvironment;
using test::TestFolder;

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

TEST(TempFileTest, TemporaryFolderFollowsTmpdir) {
    {
        ScopedEnvironment tmpdir("TMPDIR", "/var/tmp");
        EXPECT_EQ(TemporaryFolder(), "/var/tmp/");
    }
    {
        ScopedEnvironment tmpdir("TMPDIR", "");
        EXPECT_EQ(TemporaryFolder(), "/tmp/");
    }
    ScopedEnvironment tmpdir("TMPDIR", std::nullopt);
    EXPECT_EQ(TemporaryFolder(), "/tmp/");
}

TEST(TempFileTest, CreatesEmptyFileAndLeavesNothingBehind) {
    TestFolder dir;
    ScopedEnvironment tmpdir("TMPDIR", dir.Path());
    std::string first;
    {
        STempFile temp("kst");
        STempFile other("kst");
        first = temp.Name();
        EXPECT_TRUE(StartsWith(first, dir.Path() + "/kst")) << first;
        EXPECT_NE(first, other.Name());
        // Starts at 1, so the 0 expected below must have come from PathFileSize.
        std::uint8_t failed = 1;
        EXPECT_EQ(PathFileSize(first, &failed), 0u);
        EXPECT_EQ(failed, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(TempFileTest, MissingTemporaryFolderIsCreated) {
    TestFolder dir;
    const std::string folder = dir / "not/yet";
    ScopedEnvironment tmpdir("TMPDIR", folder);
    std::string name;
    {
        STempFile temp("kst");
        name = temp.Name();
        EXPECT_TRUE(StartsWith(name, folder + "/kst")) << name;
        EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(name));
}

TEST(TempFileTest, RandomBelowStaysInRange) {
    EXPECT_EQ(RandomBelow(0), 0u);
    EXPECT_EQ(RandomBelow(1), 0u);
    std::set<unsigned> seen;
    for (int i = 0; i < 1000; ++i) {
        const unsigned value = RandomBelow(7);
        ASSERT_LT(value, 7u);
        seen.insert(value);
    }
    // With 1000 even draws, a given value stays unseen with a chance of (6/7)^1000, practically
    // zero.
    EXPECT_EQ(seen.size(), 7u);
}

}  // namespace
}  // namespace kestrov
