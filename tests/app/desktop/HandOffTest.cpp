/*
 * Exercises the mailbox through which a newly started program passes file paths to one that is
 * already running. OfferPath puts a path into the single slot, TakeHandedOffPath empties it, and
 * PassFileToRunningInstance wraps the offer in waiting and, when no instance runs, in starting
 * one. Two mailbox objects in one process reach the same block by name, so threads can play the
 * separate programs. A held SEvent named kInstanceEventName stands for a running instance. The
 * ScratchHome comes first in each test because the named objects live below its root.
 */
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "app/desktop/HandOff.h"
#include "tests/app/desktop/ScratchHome.h"

namespace kestrov {
namespace {

using test::ScratchHome;

// Looks into the slot without taking the path. The block is larger than the path, and the
// conversion to a string stops at the first zero byte.
std::string BlockText(HandOffMailbox& mailbox) {
    std::vector<char> buffer(kHandOffMailboxSize, '\0');
    mailbox.Block().CopyOut(buffer.data());
    return buffer.data();
}

// What a receiver and a quicker sender do together, in one hold of the
// mutex: the slot's path is taken (the count goes up) and the next one is in
// it at once, so a waiting sender never finds the slot free.
std::string TakeAndRefill(HandOffMailbox& mailbox, const std::string& next) {
    std::vector<char> block(kHandOffMailboxSize, '\0');
    // One lock covers both the reading and the writing back. The copies do not take it again while
    // it is held, so no sender can slip in between.
    mailbox.Block().Lock();
    mailbox.Block().CopyOut(block.data());
    const std::string taken = block.data();
    std::uint64_t count = 0;
    // The count sits directly behind the kHandOffBlockSize bytes of the path. It is moved with
    // memcpy because a char buffer promises no alignment for a 64-bit number.
    std::memcpy(&count, block.data() + kHandOffBlockSize, sizeof count);
    ++count;
    std::memcpy(block.data() + kHandOffBlockSize, &count, sizeof count);
    // Clearing the whole path area first keeps the tail of a longer old path from showing behind a
    // shorter new one, and supplies the closing zero byte. The next path must be shorter than
    // kHandOffBlockSize, as nothing here checks it.
    std::memset(block.data(), 0, kHandOffBlockSize);
    std::memcpy(block.data(), next.data(), next.size());
    mailbox.Block().CopyIn(block.data());
    mailbox.Block().Unlock();
    return taken;
}

TEST(HandOff, TheSlotHoldsOnePathUntilTheReceiverTakesIt) {
    ScratchHome home;
    HandOffMailbox receiver;
    HandOffMailbox sender;
    EXPECT_EQ(TakeHandedOffPath(receiver), std::nullopt);

    const std::string first = "/music/Grüße aus Köln – live.mp3";
    EXPECT_TRUE(OfferPath(sender, first));
    EXPECT_FALSE(OfferPath(sender, "/music/second.wav"));  // full: nothing is overwritten
    EXPECT_EQ(BlockText(receiver), first);
    EXPECT_EQ(TakeHandedOffPath(receiver), first);
    EXPECT_EQ(TakeHandedOffPath(receiver), std::nullopt);
    EXPECT_TRUE(OfferPath(sender, "/music/second.wav"));
    EXPECT_EQ(TakeHandedOffPath(receiver), "/music/second.wav");
}

TEST(HandOff, ThePathThatFillsTheBlockFitsAndALongerOneIsRefused) {
    ScratchHome home;
    HandOffMailbox mailbox;
    const std::string longest = "/" + std::string(kHandOffBlockSize - 2, 'x');  // its NUL is the last byte
    EXPECT_TRUE(OfferPath(mailbox, longest));
    EXPECT_EQ(TakeHandedOffPath(mailbox), longest);

    const std::string tooLong = longest + "y";
    // The slot was emptied just above, so the refusal comes from the length and not from a full
    // slot. The check after it confirms that no shortened path was left behind.
    EXPECT_FALSE(OfferPath(mailbox, tooLong));
    EXPECT_EQ(PassFileToRunningInstance(mailbox, tooLong, "/bin/false"), HandOffResult::kPathTooLong);
    EXPECT_EQ(TakeHandedOffPath(mailbox), std::nullopt);
    EXPECT_NE(HandOffProblem(HandOffResult::kPathTooLong, tooLong).find("longer than 4095 bytes"), std::string::npos);
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "", "/bin/false"), HandOffResult::kNoPath);
}

TEST(HandOff, ASenderGivesUpWhenTheSlotStaysFull) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);  // an instance "runs", so nothing is started
    HandOffMailbox mailbox;
    ASSERT_TRUE(OfferPath(mailbox, "/first.mp3"));
    // The middle value is the patience in milliseconds, cut down so that the test gives up after
    // 300.
    const HandOffTiming impatient{0, 300, 20};
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/second.mp3", "/bin/false", impatient), HandOffResult::kNotTaken);
    EXPECT_EQ(TakeHandedOffPath(mailbox), "/first.mp3");
    // HandOffProblem receives only the result and the path, so the 37 seconds in its text do not
    // follow the short timing used above.
    EXPECT_EQ(HandOffProblem(HandOffResult::kNotTaken, "/second.mp3"),
              "kestrov: no running instance took a file for 37 seconds; it was not handed over: /second.mp3");
}

// Many senders at once: the slot is busy for longer than the patience, but it
// keeps changing hands, so a waiting sender keeps waiting and delivers.
TEST(HandOff, PatienceCountsFromTheLastTimeTheSlotChangedHands) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);
    HandOffMailbox mailbox;
    ASSERT_TRUE(OfferPath(mailbox, "/busy/0.mp3"));
    std::vector<std::string> taken;
    std::thread receiverAndOthers([&] {
        // The thread needs a mailbox of its own: a second Lock on the same object has no effect
        // and would not keep the two sides apart.
        HandOffMailbox own;
        // Changes hands every 100 ms, well inside the patience of 300, but keeps the slot full for
        // about 800 in all. The rounds take /busy/0 to /busy/7 and leave /busy/8 in the slot.
        for (int i = 1; i <= 8; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            taken.push_back(TakeAndRefill(own, "/busy/" + std::to_string(i) + ".mp3"));
        }
        // Collects the two paths still to come, /busy/8 and then /mine.mp3, which makes ten. The
        // limit of 100 rounds, about 5 seconds, ends the thread even if the delivery fails.
        for (int i = 0; i < 100 && taken.size() < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (std::optional<std::string> path = TakeHandedOffPath(own)) taken.push_back(*path);
        }
    });
    const auto started = std::chrono::steady_clock::now();
    const HandOffTiming patience{0, 300, 20};
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/mine.mp3", "/bin/false", patience), HandOffResult::kDelivered);
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(700));
    // The vector has no lock, so it may be read only after the thread has ended.
    receiverAndOthers.join();
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken.back(), "/mine.mp3");
}

// The instance goes away while a sender waits: the sender starts another.
TEST(HandOff, AWaitingSenderStartsAnInstanceWhenNoneRuns) {
    ScratchHome home;
    const std::string started = home.Root().string() + "/started";
    const std::string program = home.Root().string() + "/instance.sh";
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before anything can run it. Its only act is to create the file that proves it was started.
    std::ofstream(program) << "#!/bin/sh\ntouch '" << started << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Held by pointer so that the thread below can release it while this thread is still waiting
    // inside the hand-off call.
    auto instance = std::make_unique<SEvent>(kInstanceEventName);
    HandOffMailbox mailbox;
    ASSERT_TRUE(OfferPath(mailbox, "/left/by/the/dead/instance.mp3"));
    std::thread dies([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        instance.reset();
    });
    std::thread takesLater([&] {
        HandOffMailbox own;
        // Waits for the script's mark, for at most 200 times 20 ms. Until the old path is taken
        // the slot stays full, so the sender must first notice the missing instance and start the
        // program before its own path can go in.
        for (int i = 0; i < 200 && !std::filesystem::exists(started); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TakeHandedOffPath(own);  // the started instance takes the left path
    });
    const HandOffTiming timing{300, 3000, 20};
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/next.mp3", program, timing), HandOffResult::kDelivered);
    dies.join();
    takesLater.join();
    EXPECT_TRUE(std::filesystem::exists(started));
    EXPECT_EQ(TakeHandedOffPath(mailbox), "/next.mp3");
}

// Several paths of one sender arrive in their order.
TEST(HandOff, ASenderDeliversSeveralPathsInOrder) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);
    HandOffMailbox mailbox;
    std::vector<std::string> taken;
    std::thread receiver([&] {
        HandOffMailbox own;
        for (int i = 0; i < 300 && taken.size() < 3; ++i) {
            // One call may bring more than one path or none, so they are appended one by one in
            // the order given.
            for (std::string& path : TakeHandedOffPaths(own)) taken.push_back(path);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    std::size_t delivered = 0;
    EXPECT_EQ(
        PassFilesToRunningInstance(mailbox, {"/a.mp3", "/b.wav", "/c.wma"}, "/bin/false", {0, 3000, 10}, &delivered),
        HandOffResult::kDelivered);
    receiver.join();
    EXPECT_EQ(delivered, 3u);
    EXPECT_EQ(taken, (std::vector<std::string>{"/a.mp3", "/b.wav", "/c.wma"}));
}

TEST(HandOff, ASenderDeliversIntoAFreeSlot) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);
    HandOffMailbox mailbox;
    const HandOffTiming quick{0, 1000, 10};
    // Nobody has taken the path yet when this returns: kDelivered means that it was placed in the
    // slot, and the next line finds it there.
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/a b/c.wma", "/bin/false", quick), HandOffResult::kDelivered);
    EXPECT_EQ(TakeHandedOffPath(mailbox), "/a b/c.wma");
}

}  // namespace
}  // namespace kestrov
