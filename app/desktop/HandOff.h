// The single running instance and the hand-off of files from further starts.
//
// The mailbox holds one path and a count of the paths taken so far. A sender
// tests and sets the full event and writes the block while it holds the
// block's mutex; the receiver, under the same mutex, copies the path out,
// counts it and resets the event; only the receiver resets it, and only a
// sender that saw it clear sets it. So no path is overwritten before the
// receiver has copied it out, and a waiting sender sees the slot change hands
// however quickly others refill it.
//
// A path taken from the mailbox comes from a process of the same user (the
// objects live in that user's private folder), and the receiver only ever
// marks it in the selection: it is never opened or run.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop/NamedObjects.h"

namespace kestrov {

// Exists while a normal instance runs; never signalled.
inline constexpr char kInstanceEventName[] = "EQFYSSSZUW";
inline constexpr char kHandOffBlockName[] = "XRQConvertToPassFile";
inline constexpr char kHandOffFullEventName[] = "XRQConvertToFileIsFull";
// Exists while a hand-off process waits for the instance it started to hold
// the instance event; no further instance is started meanwhile.
inline constexpr char kSpawnEventName[] = "XRQJustSpawnedNewXRQ";
// One path with its NUL.
inline constexpr std::size_t kHandOffBlockSize = PATH_MAX;
// The path, then the count of paths taken (64 bits, this machine's order).
inline constexpr std::size_t kHandOffMailboxSize = kHandOffBlockSize + sizeof(std::uint64_t);

// The block and its full event. Every process of the program holds them for
// its whole run, created first thing in main; the event goes first, then the
// block.
class HandOffMailbox {
public:
    HandOffMailbox();

    SSharedData& Block() { return block_; }
    SEvent& FullEvent() { return fullEvent_; }
    // False when the objects could not be made (no private runtime folder).
    bool IsOpen() const { return blockOpen_ && fullEvent_.IsOpen(); }

private:
    bool blockOpen_ = false;
    SSharedData block_;
    SEvent fullEvent_;
};

// One pass of a sender: under the block's mutex, when the slot is free, mark
// it full and write path. False when the slot was full (or path too long).
// *taken (optional): how many paths the receivers have taken so far.
bool OfferPath(HandOffMailbox& mailbox, const std::string& path, std::uint64_t* taken = nullptr);

// The receiving side: the path in a full slot, which it empties; nothing when
// the slot is free.
std::optional<std::string> TakeHandedOffPath(HandOffMailbox& mailbox);
// What the main window's 100 ms timer takes: the path in the slot and, while
// waiting senders keep refilling it, the ones after it, for up to burstMs.
std::vector<std::string> TakeHandedOffPaths(HandOffMailbox& mailbox, int burstMs = 20);

// Starts arguments[0] with those arguments in a session of its own, its
// standard streams inherited and no other file open. With wait, returns once
// it has ended. False when it could not be started.
bool RunProgram(const std::vector<std::string>& arguments, bool wait);

enum class HandOffResult { kDelivered, kNoPath, kPathTooLong, kNotTaken, kNoMailbox };

struct HandOffTiming {
    int startAllowanceMs = 7000;  // how long a started instance may take to open the mailbox
    int patienceMs = 30000;       // how much longer a slot that does not change hands is waited for
    int pollMs = 20;              // a slot freed is refilled at once, also with hundreds waiting
};

// The hand-off start: delivers paths in order. Whenever no instance runs and
// no other start is under way (also after an instance died while this
// waited) it starts programPath. It gives up when the slot has not changed
// hands for the start allowance plus the patience; *delivered (optional)
// counts the paths handed over.
HandOffResult PassFilesToRunningInstance(HandOffMailbox& mailbox, const std::vector<std::string>& paths,
                                         const std::string& programPath, const HandOffTiming& timing = {},
                                         std::size_t* delivered = nullptr);
HandOffResult PassFileToRunningInstance(HandOffMailbox& mailbox, const std::string& path,
                                        const std::string& programPath, const HandOffTiming& timing = {});

// The line for standard error when a hand-off did not deliver path.
std::string HandOffProblem(HandOffResult result, const std::string& path, const HandOffTiming& timing = {});

// The running program file, from /proc/self/exe.
std::string OwnProgramPath();

}  // namespace kestrov
