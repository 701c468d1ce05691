/*
 * Checks the named events and shared blocks that separate programs use to find each other, and the
 * private folder that holds them as files. Objects opened with the same name share one state,
 * which lasts as long as any holder lives. Two objects in one process, or one in a second thread,
 * play the part of two programs. Each test begins with its own ScratchHome, so names such as E or
 * Probe cannot meet those of another test or of a real instance.
 */
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/desktop/NamedObjects.h"
#include "tests/app/desktop/ScratchHome.h"

namespace kestrov {
namespace {

using test::ScratchHome;

TEST(NamedObjects, LiveInAPrivateFolderOfTheRuntimeFolder) {
    ScratchHome home;
    const std::string folder = NamedObjectFolder();
    // The folder is given with a slash at its end, so an object's path is simply folder plus name.
    EXPECT_EQ(folder, (home.Root() / "runtime" / "kestrov").string() + "/");
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(NamedObjectPath("EQFYSSSZUW"), folder + "EQFYSSSZUW");
}

TEST(NamedObjects, AFolderThatIsNotThisUsersOwnIsRefused) {
    ScratchHome home;
    const std::string base = home.Root().string() + "/";
    EXPECT_TRUE(MakeOwnPrivateFolder(base + "new"));
    std::filesystem::create_directory(base + "open");
    // The mode is set separately because the umask would take bits away from the one given at
    // creation.
    chmod((base + "open").c_str(), 0777);
    EXPECT_TRUE(MakeOwnPrivateFolder(base + "open"));  // made private
    struct stat info {};
    stat((base + "open").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Even a link to a folder that would pass by itself is refused.
    std::filesystem::create_directory_symlink(base + "new", base + "link");
    EXPECT_FALSE(MakeOwnPrivateFolder(base + "link"));
    // A link another user put in the folder's place is refused however it is
    // named, and the folder it points at keeps its mode.
    std::filesystem::create_directory(base + "victim");
    chmod((base + "victim").c_str(), 0755);
    std::filesystem::create_directory_symlink(base + "victim", base + "planted");
    // With a slash at its end, a path makes the system follow the link, so a look at the path as
    // given would see the real folder behind it. These two spellings make sure the link itself is
    // noticed.
    EXPECT_FALSE(MakeOwnPrivateFolder(base + "planted/"));
    EXPECT_FALSE(MakeOwnPrivateFolder(base + "planted//"));
    stat((base + "victim").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    std::ofstream(base + "file") << "x";
    EXPECT_FALSE(MakeOwnPrivateFolder(base + "file"));
    if (geteuid() == 0) {  // only root can give a folder away
        std::filesystem::create_directory(base + "theirs");
        ASSERT_EQ(chown((base + "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(MakeOwnPrivateFolder(base + "theirs"));
    }
}

TEST(NamedObjects, AnEventExistsWhileHeldAndSharesItsState) {
    ScratchHome home;
    // Starts with the opposite of the expected answer, so the check fails if the constructor does
    // not write to it.
    bool existed = true;
    auto first = std::make_unique<SEvent>("E", &existed);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(first->IsOpen());
    EXPECT_FALSE(first->IsSet());
    {
        SEvent second("E", &existed);
        EXPECT_TRUE(existed);
        second.Set();
        EXPECT_TRUE(first->IsSet());
        first->Reset();
        EXPECT_FALSE(second.IsSet());
        // Leaves the event set as this holder goes away, so that the check after the block shows
        // the state outliving the one who set it.
        second.Set();
    }
    EXPECT_TRUE(first->IsSet());  // the state lives while any holder does
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(NamedObjectPath("E")));  // the last holder tidies up
    SEvent again("E", &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(again.IsSet());  // a new object starts non-signalled
}

TEST(NamedObjects, LookingForAnObjectNeverMakesIt) {
    ScratchHome home;
    EXPECT_FALSE(NamedObjectExists("Probe"));
    EXPECT_FALSE(std::filesystem::exists(NamedObjectPath("Probe")));
    {
        SEvent held("Probe");
        EXPECT_TRUE(NamedObjectExists("Probe"));
    }
    EXPECT_FALSE(NamedObjectExists("Probe"));
    bool existed = true;
    // If the earlier lookups had created the object, or the released holder had left it behind,
    // this would report that it existed.
    SEvent fresh("Probe", &existed);
    EXPECT_FALSE(existed);
}

TEST(NamedObjects, ObjectsThatCannotBeCreatedDoNothing) {
    ScratchHome home;
    bool existed = true;
    // Objects are files in one folder, so a name with a slash cannot be used. The object is still
    // built without an exception, and its calls then have no effect or return false.
    SEvent badName("a/b", &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(badName.IsOpen());
    badName.Set();
    EXPECT_FALSE(badName.IsSet());
    bool ok = true;
    SSharedData block("a/b", 16, &ok);
    EXPECT_FALSE(ok);
    char buffer[16] = {};
    EXPECT_FALSE(block.CopyIn(buffer));
    EXPECT_FALSE(block.CopyOut(buffer));
}

TEST(NamedObjects, SharedDataIsOneBlockForEveryHolder) {
    ScratchHome home;
    bool ok = false;
    SSharedData writer("Block", 8, &ok);
    ASSERT_TRUE(ok);
    SSharedData reader("Block", 8, &ok);
    ASSERT_TRUE(ok);
    char out[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    ASSERT_TRUE(reader.CopyOut(out));
    EXPECT_EQ(std::string(out, 8), std::string(8, '\0'));  // a new block is zero-filled
    // CopyIn is given no length and takes the block's size from the object, here 8 bytes, so the
    // literal's closing zero is not copied. A caller's buffer must be at least as large as the
    // block.
    ASSERT_TRUE(writer.CopyIn("abcdefgh"));
    ASSERT_TRUE(reader.CopyOut(out));
    EXPECT_EQ(std::string(out, 8), "abcdefgh");
    // The block and its mutex are two files with different prefixes, so both can be built from the
    // one name.
    EXPECT_TRUE(std::filesystem::exists(NamedObjectPath("SSharedData_Block")));
    EXPECT_TRUE(std::filesystem::exists(NamedObjectPath("SMutex_Block")));
}

TEST(NamedObjects, TheMutexKeepsOutOtherHoldersUntilUnlocked) {
    ScratchHome home;
    SSharedData mine("Guarded", 4);
    mine.Lock();
    // Locks are not counted: the single Unlock below is enough to let the other holder in.
    mine.Lock();  // nested: no effect
    std::atomic<bool> entered{false};
    std::thread other([&] {
        // A separate object is needed here, since Lock on the one already holding the mutex would
        // return at once.
        SSharedData theirs("Guarded", 4);
        theirs.Lock();
        entered = true;
        theirs.Unlock();
    });
    // The other holder must still be waiting after a while; then it gets in.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(mine.CopyIn("abcd"));  // the held lock is not taken again
    mine.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
}  // namespace kestrov
