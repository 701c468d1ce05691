// The single running instance and the hand-off of files from further starts.
//
// The mailbox holds one path. A sender tests and sets the full event and
// writes the block while it holds the block's mutex; the receiver copies the
// block out before it resets the event; only the receiver resets it, and only
// a sender that saw it clear sets it. So no path is overwritten before the
// receiver has copied it out.
//
// A path taken from the mailbox comes from a process of the same user (the
// objects live in that user's private folder), and the receiver only ever
// marks it in the selection: it is never opened or run.
#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/NamedObjects.h"

namespace kestrov {

// Exists while a normal instance runs; never signalled.
inline constexpr char kInstanceEventName[] = "EQFYSSSZUW";
inline constexpr char kHandOffBlockName[] = "XRQConvertToPassFile";
inline constexpr char kHandOffFullEventName[] = "XRQConvertToFileIsFull";
// Exists while a hand-off process is alive (delivering, or waiting for the
// instance it started); no further instance is started meanwhile.
inline constexpr char kSpawnEventName[] = "XRQJustSpawnedNewXRQ";
// One path with its NUL.
inline constexpr std::size_t kHandOffBlockSize = PATH_MAX;

// The block and its full event. Every process of the program holds them for
// its whole run, created first thing in main; the event goes first, then the
// block.
class HandOffMailbox {
public:
    HandOffMailbox();

    SSharedData& Block() { return block_; }
    SEvent& FullEvent() { return fullEvent_; }

private:
    SSharedData block_;
    SEvent fullEvent_;
};

// One pass of a sender: under the block's mutex, when the slot is free, mark
// it full and write path. False when the slot was full (or path too long).
bool OfferPath(HandOffMailbox& mailbox, const std::string& path);

// The receiving side, called by the main window's 100 ms timer: the path in a
// full slot, which it empties; nothing when the slot is free.
std::optional<std::string> TakeHandedOffPath(HandOffMailbox& mailbox);

// Starts arguments[0] with those arguments in a session of its own, its
// standard streams inherited and no other file open. With wait, returns once
// it has ended. False when it could not be started.
bool RunProgram(const std::vector<std::string>& arguments, bool wait);

enum class HandOffResult { kDelivered, kNoPath, kPathTooLong, kNotTaken };

struct HandOffTiming {
    int startAllowanceMs = 7000;  // how long a started instance may take to open the mailbox
    int patienceMs = 30000;       // how much longer a full slot is waited for
    int pollMs = 100;
};

// The hand-off start: makes sure an instance runs (starting programPath when
// none runs and no other hand-off is under way), then waits for the slot to
// be free and delivers path. Gives up when the slot has not come free within
// the start allowance plus the patience.
HandOffResult PassFileToRunningInstance(HandOffMailbox& mailbox, const std::string& path,
                                        const std::string& programPath, const HandOffTiming& timing = {});

// The line for standard error when a hand-off did not deliver.
std::string HandOffProblem(HandOffResult result, const std::string& path, const HandOffTiming& timing = {});

// The running program file, from /proc/self/exe.
std::string OwnProgramPath();

}  // namespace kestrov
