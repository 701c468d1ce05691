#include "support/Paths.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "TestFolder.h"

namespace kestrov {
namespace {

using test::ScopedCurrentFolder;
using test::TestFolder;

struct PathParts {
    const char* path;
    const char* fileName;
    const char* folder;
    const char* extension;
    const char* withoutExtension;
};

TEST(PathsTest, TakesPathsApart) {
    const PathParts cases[] = {
        // A dot in a folder name is no extension.
        {"/music.old/track", "track", "/music.old/", ".", "/music.old/track"},
        // A bare name has no folder: PathFolder leaves it unchanged.
        {"track.mp3", "track.mp3", "track.mp3", ".mp3", "track"},
        {"track.wav", "track.wav", "track.wav", ".wav", "track"},
        {"/dir/", "", "/dir/", ".", "/dir/"},
        {"/", "", "/", ".", "/"},
        {"", "", "", ".", ""},
        {"/a/b.c.wav", "b.c.wav", "/a/", ".wav", "/a/b.c"},
        {"/a/name.", "name.", "/a/", ".", "/a/name"},
        {"rel/x.WAV", "x.WAV", "rel/", ".WAV", "rel/x"},
    };
    for (const PathParts& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathFileName(c.path), c.fileName);
        EXPECT_EQ(PathFolder(c.path), c.folder);
        EXPECT_EQ(PathExtension(c.path), c.extension);
        EXPECT_EQ(PathWithoutExtension(c.path), c.withoutExtension);
    }
}

TEST(PathsTest, AppendSlashAddsOneSeparatorToNonEmptyPaths) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"/", "/"}, {"/tmp", "/tmp/"}, {"/tmp/", "/tmp/"}, {"rel", "rel/"}};
    for (const auto& [in, expected] : cases) {
        std::string path = in;
        AppendSlash(path);
        EXPECT_EQ(path, expected) << "from '" << in << "'";
    }
}

TEST(PathsTest, EqualsNoCaseIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(EqualsNoCase(".WAV", ".wav"));
    EXPECT_TRUE(EqualsNoCase("", ""));
    EXPECT_FALSE(EqualsNoCase(".wav", ".wa"));
    EXPECT_FALSE(EqualsNoCase(".mp3", ".mp2"));
    EXPECT_FALSE(EqualsNoCase("\xC3\xA9", "\xC3\x89"));  // é and É: not ASCII
}

TEST(PathsTest, PathExistsTellsFilesFromFolders) {
    TestFolder dir;
    dir.WriteFile("a.wav");
    dir.MakeFolder("sub");
    dir.WriteFile("Song [Live].mp3");
    dir.WriteFile("xa.wav");
    std::filesystem::create_symlink(dir / "sub", dir / "link");
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");

    struct Case {
        std::string path;
        bool exists;
        bool isFolder;
    };
    const Case cases[] = {
        {dir / "a.wav", true, false},
        {dir / "sub", true, true},
        {dir / "sub/", true, true},
        {dir / "link", true, true},       // a link to a folder is a folder
        {dir / "dangling", true, false},  // listed in the folder, so it exists
        {dir / "missing.wav", false, false},
        {dir / "missing/a.wav", false, false},
        {dir / "*.wav", true, false},  // a wildcard matches any entry
        {dir / "s?b", true, true},
        {dir / "*.ogg", false, false},
        // Brackets are part of the name, not a wildcard.
        {dir / "Song [Live].mp3", true, false},
        {dir / "* [Live]*", true, false},
        {dir / "x[ab].wav", false, false},
        {"/", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        bool isFolder = !c.isFolder;  // must be overwritten
        EXPECT_EQ(PathExists(c.path, &isFolder), c.exists);
        EXPECT_EQ(isFolder, c.isFolder);
    }

    // A bare name is looked up in the current folder.
    ScopedCurrentFolder inside(dir.Path());
    EXPECT_TRUE(PathExists("a.wav"));
    EXPECT_TRUE(PathExists("*.wav"));
    EXPECT_FALSE(PathExists("*.ogg"));
}

TEST(PathsTest, CreateFolderPathCreatesEveryMissingLevel) {
    TestFolder dir;
    CreateFolderPath(dir / "a/b//c/");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));

    // Levels that exist, and a level that is a file, are passed over quietly.
    dir.WriteFile("file");
    CreateFolderPath(dir / "a/b/d");
    CreateFolderPath(dir / "file/x");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/d"));
    EXPECT_FALSE(std::filesystem::exists(dir / "file/x"));

    // A relative path is created below the current folder.
    {
        ScopedCurrentFolder inside(dir.Path());
        CreateFolderPath("rel/deeper");
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "rel/deeper"));

    CreateFolderPath("/");  // the root: nothing to create, nothing to report
    CreateFolderPath("");
    EXPECT_TRUE(std::filesystem::is_directory("/"));
}

}  // namespace
}  // namespace kestrov
