/*
 * Exercises handing a file path from one program instance to another through a mailbox that holds
 * a single path. OfferPath fills the slot, TakeHandedOffPath empties it, and
 * PassFileToRunningInstance reports the whole attempt as a result code. Each test declares its
 * ScratchHome before the mailboxes, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include "app/HandOff.h"
#include "tests/app/ScratchHome.h"

namespace kestrov {
namespace {

using test::ScratchHome;

// Looks at the block without taking the path: the copy leaves the slot full. Returning
// buffer.data() builds the string up to the first NUL, so the block must hold one.
std::string BlockText(HandOffMailbox& mailbox) {
    std::vector<char> buffer(kHandOffBlockSize, '\0');
    mailbox.Block().CopyOut(buffer.data());
    return buffer.data();
}

TEST(HandOff, TheSlotHoldsOnePathUntilTheReceiverTakesIt) {
    ScratchHome home;
    HandOffMailbox receiver;
    HandOffMailbox sender;
    EXPECT_EQ(TakeHandedOffPath(receiver), std::nullopt);

    // The name has letters and a dash outside ASCII, so the comparisons below also show that its
    // bytes pass through unchanged.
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
    // The slash and the letters make kHandOffBlockSize - 1 bytes. With the limit of 4095 quoted in
    // the message below, that is 4095 bytes of path plus the NUL.
    const std::string longest = "/" + std::string(kHandOffBlockSize - 2, 'x');  // its NUL is the last byte
    EXPECT_TRUE(OfferPath(mailbox, longest));
    EXPECT_EQ(TakeHandedOffPath(mailbox), longest);

    const std::string tooLong = longest + "y";
    EXPECT_FALSE(OfferPath(mailbox, tooLong));
    // No instance event is held here, yet the result names the length, and the slot is still empty
    // afterwards.
    EXPECT_EQ(PassFileToRunningInstance(mailbox, tooLong, "/bin/false"), HandOffResult::kPathTooLong);
    EXPECT_EQ(TakeHandedOffPath(mailbox), std::nullopt);
    EXPECT_NE(HandOffProblem(HandOffResult::kPathTooLong, tooLong).find("longer than 4095 bytes"),
              std::string::npos);
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "", "/bin/false"), HandOffResult::kNoPath);
}

TEST(HandOff, ASenderGivesUpWhenTheSlotStaysFull) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);  // an instance "runs", so nothing is started
    HandOffMailbox mailbox;
    ASSERT_TRUE(OfferPath(mailbox, "/first.mp3"));
    const HandOffTiming impatient{0, 300, 20};
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/second.mp3", "/bin/false", impatient), HandOffResult::kNotTaken);
    // Giving up must leave the slot as it was: the earlier path is neither overwritten nor
    // removed.
    EXPECT_EQ(TakeHandedOffPath(mailbox), "/first.mp3");
    // HandOffProblem receives only the result and the path, so the seconds in its text do not
    // follow the timing passed above.
    EXPECT_EQ(HandOffProblem(HandOffResult::kNotTaken, "/second.mp3"),
              "kestrov: no running instance took the file within 37 seconds; it was not handed over: /second.mp3");
}

TEST(HandOff, ASenderDeliversIntoAFreeSlot) {
    ScratchHome home;
    SEvent instance(kInstanceEventName);
    HandOffMailbox mailbox;
    const HandOffTiming quick{0, 1000, 10};
    EXPECT_EQ(PassFileToRunningInstance(mailbox, "/a b/c.wma", "/bin/false", quick), HandOffResult::kDelivered);
    EXPECT_EQ(TakeHandedOffPath(mailbox), "/a b/c.wma");
}

}  // namespace
}  // namespace kestrov
