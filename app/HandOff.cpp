/*
 * Passes a file path from one process to another through a one-slot mailbox, a shared block plus
 * an event that marks it full. The sending side starts an instance if none exists, then repeats
 * OfferPath until the slot accepts the path or the deadline passes. The receiving side polls
 * TakeHandedOffPath, which empties the slot for the next sender. Both sides must construct the
 * mailbox from the same names and block size.
 */
#include "app/HandOff.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrov {

namespace {

// Strictly less, so that at least one byte remains for the closing NUL.
bool FitsBlock(const std::string& path) { return path.size() < kHandOffBlockSize; }

void SleepMs(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

HandOffMailbox::HandOffMailbox()
    : block_(kHandOffBlockName, static_cast<std::uint32_t>(kHandOffBlockSize)), fullEvent_(kHandOffFullEventName) {}

bool OfferPath(HandOffMailbox& mailbox, const std::string& path) {
    if (!FitsBlock(path)) return false;
    bool delivered = false;
    mailbox.Block().Lock();
    if (!mailbox.FullEvent().IsSet()) {
        mailbox.FullEvent().Set();
        // CopyIn gets no length, so the buffer spans the whole block; its zero fill also supplies
        // the NUL after the path.
        std::vector<char> buffer(kHandOffBlockSize, '\0');
        std::memcpy(buffer.data(), path.data(), path.size());
        mailbox.Block().CopyIn(buffer.data());  // the lock is held, so no second lock
        delivered = true;
    }
    mailbox.Block().Unlock();
    return delivered;
}

std::optional<std::string> TakeHandedOffPath(HandOffMailbox& mailbox) {
    if (!mailbox.FullEvent().IsSet()) return std::nullopt;
    std::vector<char> buffer(kHandOffBlockSize, '\0');
    mailbox.Block().CopyOut(buffer.data());
    mailbox.FullEvent().Reset();
    // A block without its NUL is taken up to its end, never beyond.
    const void* end = std::memchr(buffer.data(), '\0', buffer.size());
    const std::size_t length =
        end == nullptr ? buffer.size() : static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data());
    return std::string(buffer.data(), length);
}

bool RunProgram(const std::vector<std::string>& arguments, bool wait) {
    if (arguments.empty()) return false;
    std::vector<char*> argv;
    // The pointers borrow the strings of arguments, which outlive the spawn call; posix_spawn does
    // not modify them, so the cast is only for its signature.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    // A spawned process inherits the caller's signal mask; the empty set makes it start with no
    // signal blocked.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Its own session: the started instance outlives the hand-off process and
    // its terminal's job control, like a program started from the desktop.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    // posix_spawn returns the error number itself, and takes argv[0] as a path without searching
    // PATH.
    const int failed = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    if (wait) {
        int status = 0;
        // A signal can interrupt the wait, so EINTR retries it. The exit status is not looked at:
        // true means started, not succeeded.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

HandOffResult PassFileToRunningInstance(HandOffMailbox& mailbox, const std::string& path,
                                        const std::string& programPath, const HandOffTiming& timing) {
    if (path.empty()) return HandOffResult::kNoPath;
    if (!FitsBlock(path)) return HandOffResult::kPathTooLong;
    const auto started = std::chrono::steady_clock::now();
    // With the default timing this is 7000 + 30000 = 37000 ms after the start, on a clock that
    // changes to the system time do not move.
    const auto giveUp = started + std::chrono::milliseconds(timing.startAllowanceMs + timing.patienceMs);

    bool spawnUnderWay = false;
    SEvent spawnEvent(kSpawnEventName, &spawnUnderWay);  // held until this returns
    // The probe only looks: an instance starting at this moment must not
    // find an event that the probe made.
    const bool instanceRuns = NamedObjectExists(kInstanceEventName);

    bool spawned = false;
    // Another hand-off that is still alive may already have started an instance, so this one then
    // only waits for the slot.
    if (!instanceRuns && !spawnUnderWay) {
        spawned = true;
        RunProgram({programPath}, false);
    }

    for (;;) {
        const bool delivered = OfferPath(mailbox, path);
        SleepMs(timing.pollMs);  // also after the delivering pass
        if (delivered) break;
        // The deadline is checked after an offer, so even a zero allowance gets one attempt.
        if (std::chrono::steady_clock::now() >= giveUp) return HandOffResult::kNotTaken;
    }
    // Keep the objects alive until the started instance holds them too.
    if (spawned) SleepMs(timing.startAllowanceMs);
    return HandOffResult::kDelivered;
}

std::string HandOffProblem(HandOffResult result, const std::string& path, const HandOffTiming& timing) {
    switch (result) {
    case HandOffResult::kDelivered:
        return std::string();
    case HandOffResult::kNoPath:
        return "kestrov: <at> names no file";
    case HandOffResult::kPathTooLong:
        // The limit leaves out the NUL: a 4096-byte block takes paths of up to 4095 bytes.
        return "kestrov: the path is longer than " + std::to_string(kHandOffBlockSize - 1) +
               " bytes and was not handed over: " + path;
    case HandOffResult::kNotTaken:
        return "kestrov: no running instance took the file within " +
               std::to_string((timing.startAllowanceMs + timing.patienceMs) / 1000) +
               " seconds; it was not handed over: " + path;
    }
    return std::string();
}

std::string OwnProgramPath() {
    std::vector<char> buffer(PATH_MAX, '\0');
    // readlink writes no NUL, so the string is built from the returned length; a failure gives an
    // empty string.
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace kestrov
