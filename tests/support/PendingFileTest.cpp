#include "support/FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "support/SFile.h"
#include "tests/support/TestFolder.h"

namespace kestrov::test {
namespace {

// Writes as a writer does: opened by the path it is given, truncated, written.
void Fill(const SPendingFile& pending, const std::string& text) {
    SFile file(pending.WriterPath(), SFile::kWrite, SFile::kCreateAlways, false);
    ASSERT_TRUE(file.IsOpen()) << pending.WriterPath();
    EXPECT_TRUE(file.Write(text.data(), static_cast<std::uint32_t>(text.size()), kSeekStart));
}

// The mask drops the file type and keeps the permission and special bits. stat follows links, so a
// link reports its target's mode.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Counts direct entries, hidden ones included, so a forgotten pending file shows up in the total.
long EntriesIn(const std::string& folder) {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(PendingFile, IsAShortHiddenNameBesideTheDestination) {
    TestFolder folder;
    SPendingFile pending(folder / "song.mp3");
    ASSERT_TRUE(pending.IsOpen());
    EXPECT_EQ(std::filesystem::path(pending.Name()).parent_path().string(), folder.Path());
    const std::string name = std::filesystem::path(pending.Name()).filename().string();
    EXPECT_EQ(name.rfind(".KVT-", 0), 0u);
    // The prefix ".KVT-" takes 5 characters and leaves 6 for the varying part.
    EXPECT_EQ(name.size(), 11u) << "short, so that a 255-byte name can still be replaced";
}

TEST(PendingFile, PlacingTable) {
    struct Case {
        const char* what;
        bool existing;
        mode_t existingMode;
        bool mayReplace;
        SPendingFile::Placing expected;
        const char* content;  // of the destination afterwards
    };
    // The mask can only be read by setting it, so the old value is put back at once. It belongs to
    // the whole process.
    const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    // The existing modes differ from what a new file would get under a common mask of 022 (0644),
    // so a lost mode would be noticed.
    const Case cases[] = {
        {"new file", false, 0, false, SPendingFile::Placing::Done, "new"},
        {"new file, replacing allowed", false, 0, true, SPendingFile::Placing::Done, "new"},
        {"existing, replacing allowed", true, 0640, true, SPendingFile::Placing::Done, "new"},
        {"existing, not to be replaced", true, 0604, false, SPendingFile::Placing::Appeared, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::string destination = folder / "out.wav";
        if (c.existing) {
            std::ofstream(destination) << "old";
            ::chmod(destination.c_str(), c.existingMode);
        }
        {
            SPendingFile pending(destination);
            ASSERT_TRUE(pending.IsOpen());
            Fill(pending, "new");
            EXPECT_EQ(pending.Place(c.mayReplace), c.expected);
        }
        // Checked after the scope ends, because a refused pending file is removed only by its
        // destructor.
        EXPECT_EQ(ReadAll(destination), c.content);
        // A replaced file keeps its former mode; a new one gets the ordinary default, for example
        // 0666 & ~022 = 0644.
        EXPECT_EQ(ModeOf(destination), c.existing ? c.existingMode : (0666 & ~mask));
        EXPECT_EQ(EntriesIn(folder.Path()), 1) << "no temporary file is left";
    }
}

TEST(PendingFile, UnplacedFileGoesAndTheDestinationStays) {
    TestFolder folder;
    const std::string destination = folder.WriteFile("keep.mp3", "good");
    {
        SPendingFile pending(destination);
        Fill(pending, "partial");
    }
    EXPECT_EQ(ReadAll(destination), "good");
    EXPECT_EQ(EntriesIn(folder.Path()), 1);
}

// The destination's own name is never followed: a link there is an existing
// name, replaced only when replacing is allowed, and its target stays as it was.
TEST(PendingFile, ALinkInTheDestinationsPlaceIsReplacedAsANameAndItsTargetKept) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        TestFolder folder;
        folder.MakeFolder("real");
        const std::string target = dangling ? folder / "real/missing.wav" : folder.WriteFile("real/song.wav", "old");
        std::filesystem::create_symlink(target, folder / "link.wav");
        {
            SPendingFile kept(folder / "link.wav");
            Fill(kept, "new");
            EXPECT_EQ(kept.Place(false), SPendingFile::Placing::Appeared);
        }
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.wav"));
        SPendingFile pending(folder / "link.wav");
        Fill(pending, "new");
        ASSERT_EQ(pending.Place(true), SPendingFile::Placing::Done);
        EXPECT_FALSE(std::filesystem::is_symlink(folder / "link.wav"));
        EXPECT_EQ(ReadAll(folder / "link.wav"), "new");
        EXPECT_EQ(ReadAll(target), dangling ? "" : "old");
        EXPECT_EQ(std::filesystem::exists(target), !dangling);
    }
}

// Links in the folder's path are followed where the user could have chosen
// them; in a shared (sticky) folder only this user's own or the folder owner's.
TEST(PendingFile, FolderLinksAreFollowedOnlyWhereThisUserCouldHaveChosenThem) {
    const bool root = ::geteuid() == 0;  // only root can give a link away
    struct Case {
        const char* what;
        bool shared;      // the link lies in a sticky folder
        uid_t linkOwner;  // 0: this user
        bool relative;
        bool followed;
    };
    const Case cases[] = {
        {"own link, absolute", false, 0, false, true},
        {"own link, relative", false, 0, true, true},
        {"own link in a shared folder", true, 0, false, true},
        {"another user's link in a shared folder", true, 65534, false, false},
        {"another user's link in a folder of this user's", false, 65534, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.linkOwner != 0 && !root) continue;
        TestFolder folder;
        const std::string real = folder.MakeFolder("music");
        const std::string holder = folder.MakeFolder("shared");
        if (c.shared) ::chmod(holder.c_str(), 01777);
        const std::string link = holder + "/out";
        std::filesystem::create_symlink(c.relative ? "../music" : real, link);
        if (c.linkOwner != 0) {
            ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        }
        {
            SPendingFile pending(link + "/song.wav");
            EXPECT_EQ(pending.IsOpen(), c.followed);
            if (c.followed) {
                Fill(pending, "new");
                EXPECT_EQ(pending.Place(false), SPendingFile::Placing::Done);
            } else {
                EXPECT_EQ(pending.RefusingFolder(), link + "/");
            }
        }
        EXPECT_EQ(ReadAll(real + "/song.wav"), c.followed ? "new" : "");
        EXPECT_EQ(EntriesIn(real), c.followed ? 1 : 0);
    }
    // A loop of links ends in a refusal.
    TestFolder folder;
    std::filesystem::create_symlink(folder / "b", folder / "a");
    std::filesystem::create_symlink(folder / "a", folder / "b");
    EXPECT_FALSE(SPendingFile(folder / "a/song.wav").IsOpen());
}

// In a shared (sticky) folder another user's name is never touched, even where
// the folder and the file would let this user write.
TEST(PendingFile, AnotherUsersNameInASharedFolderIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file away";
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link" : "a file");
        TestFolder folder;
        const std::string victim = folder.WriteFile("victim.txt", "thesis");
        const std::string shared = folder.MakeFolder("shared");
        ::chmod(shared.c_str(), 01777);
        const std::string destination = shared + "/song.mp3";
        if (link) {
            std::filesystem::create_symlink(victim, destination);
        } else {
            std::ofstream(destination) << "theirs";
            ::chmod(destination.c_str(), 0666);
        }
        ASSERT_EQ(::lchown(destination.c_str(), 65534, 65534), 0);
        EXPECT_TRUE(BelongsToAnotherUserInSharedFolder(destination));
        {
            SPendingFile pending(destination);
            Fill(pending, "new");
            EXPECT_EQ(pending.Place(true), SPendingFile::Placing::Refused);
        }
        EXPECT_EQ(std::filesystem::is_symlink(destination), link);
        EXPECT_EQ(ReadAll(destination), link ? "thesis" : "theirs");
        EXPECT_EQ(ReadAll(victim), "thesis");
        EXPECT_EQ(EntriesIn(shared), 1);
        // Outside a shared folder the same name is this user's to replace.
        ::chmod(shared.c_str(), 0777);
        EXPECT_FALSE(BelongsToAnotherUserInSharedFolder(destination));
    }
}

// A folder that takes no new file (here: a file system without a free inode)
// but holds a writable destination: the file is made in the temporary folder
// and copied in place once complete.
TEST(PendingFile, FolderWithoutRoomForANameIsWrittenInPlaceAtTheEnd) {
    TestFolder folder;
    TestFolder temporary;
    ScopedEnvironment tmpdir("TMPDIR", temporary.Path());
    const std::string mountPoint = folder.MakeFolder("full");
    // Of the two inodes the root folder takes one and song.wav the other, so no further name fits
    // while the existing file can still be written. Mounting needs privileges, hence the skip.
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k,nr_inodes=2") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const std::string destination = mountPoint + "/song.wav";
    std::ofstream(destination) << "old";
    {
        SPendingFile pending(destination);
        ASSERT_TRUE(pending.IsOpen());
        // The name lies under TMPDIR, which shows that the fallback was taken.
        EXPECT_EQ(pending.Name().rfind(temporary.Path(), 0), 0u);
        Fill(pending, "new");
        EXPECT_EQ(pending.Place(true), SPendingFile::Placing::Done);
    }
    {
        // This destination does not exist and cannot be created, so a temporary copy would have
        // nowhere to go. The refusing folder is reported with its trailing slash.
        SPendingFile refused(mountPoint + "/other.wav");
        EXPECT_FALSE(refused.IsOpen()) << "nothing to write in place";
        EXPECT_EQ(refused.RefusingFolder(), mountPoint + "/");
    }
    EXPECT_EQ(ReadAll(destination), "new");
    EXPECT_EQ(EntriesIn(temporary.Path()), 0);
    ::umount(mountPoint.c_str());
}

// The writer reaches the file through the handle held since it was made: a
// folder of the destination's path renamed away and another put in its
// place (a link or a real folder) before the writer opens it does not send
// the output there.
TEST(PendingFile, AFolderSwappedAfterTheFileWasMadeDoesNotReceiveTheOutput) {
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a link swapped in" : "a real folder swapped in");
        TestFolder folder;
        const std::string elsewhere = folder.MakeFolder("elsewhere/out");
        folder.MakeFolder("music/out");
        {
            SPendingFile pending(folder / "music/out/song.wav");
            ASSERT_TRUE(pending.IsOpen());
            std::filesystem::rename(folder / "music", folder / "moved");
            if (link) {
                std::filesystem::create_symlink(folder / "elsewhere", folder / "music");
            } else {
                folder.MakeFolder("music/out");
            }
            Fill(pending, "new");
            Fill(pending, "newer");  // opened again, as the tag copy does
            EXPECT_EQ(pending.Place(false), SPendingFile::Placing::Done);
        }
        EXPECT_EQ(ReadAll(folder / "moved/out/song.wav"), "newer");
        EXPECT_EQ(EntriesIn(folder / "moved/out"), 1) << "no temporary file is left";
        EXPECT_EQ(EntriesIn(elsewhere), 0);
        if (!link) {
            EXPECT_EQ(EntriesIn(folder / "music/out"), 0);
        }
    }
}

TEST(PendingFile, MissingFolderIsNamed) {
    TestFolder folder;
    SPendingFile pending(folder / "missing/out.wav");
    EXPECT_FALSE(pending.IsOpen());
    EXPECT_EQ(pending.RefusingFolder(), folder / "missing/");
    // Place may be called on a file that never opened; it reports Failed.
    EXPECT_EQ(pending.Place(true), SPendingFile::Placing::Failed);
}

TEST(LeftoverPendingFiles, OnlyOurUnheldFilesGo) {
    TestFolder folder;
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".KVT-a1b2c3", true},           // a killed run's file
        {".song.mp3.KVT-Zq09xy", true},  // the pattern of earlier versions
        {".KVT-abc", false},             // not six characters
        {"KVT-a1b2c3", false},           // not hidden
        {".KVT-a1b2c3d", false},
        {"song.mp3", false},
    };
    for (const auto& file : files) folder.WriteFile(file.name, "x");
    // A live run's file is held locked.
    SPendingFile live(folder / "live.mp3");
    ASSERT_TRUE(live.IsOpen());

    RemoveLeftoverPendingFiles(folder.Path() + "/");

    for (const auto& file : files) EXPECT_NE(std::filesystem::exists(folder / file.name), file.removed) << file.name;
    EXPECT_TRUE(std::filesystem::exists(live.Name()));
}

}  // namespace
}  // namespace kestrov::test
