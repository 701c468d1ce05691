#include "app/desktop/HandOff.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kestrov {

namespace {

bool FitsBlock(const std::string& path) {
    return path.size() < kHandOffBlockSize;
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace

HandOffMailbox::HandOffMailbox()
    : block_(kHandOffBlockName, static_cast<std::uint32_t>(kHandOffMailboxSize), &blockOpen_),
      fullEvent_(kHandOffFullEventName) {}

namespace {

std::uint64_t TakenCount(const std::vector<char>& block) {
    std::uint64_t taken = 0;
    std::memcpy(&taken, block.data() + kHandOffBlockSize, sizeof taken);
    return taken;
}

}  // namespace

bool OfferPath(HandOffMailbox& mailbox, const std::string& path, std::uint64_t* taken) {
    if (!FitsBlock(path)) return false;
    bool delivered = false;
    std::vector<char> block(kHandOffMailboxSize, '\0');
    mailbox.Block().Lock();
    mailbox.Block().CopyOut(block.data());  // the lock is held, so no second lock
    if (taken != nullptr) *taken = TakenCount(block);
    if (!mailbox.FullEvent().IsSet()) {
        mailbox.FullEvent().Set();
        std::memset(block.data(), 0, kHandOffBlockSize);
        std::memcpy(block.data(), path.data(), path.size());
        mailbox.Block().CopyIn(block.data());
        delivered = true;
    }
    mailbox.Block().Unlock();
    return delivered;
}

std::optional<std::string> TakeHandedOffPath(HandOffMailbox& mailbox) {
    if (!mailbox.FullEvent().IsSet()) return std::nullopt;
    std::vector<char> block(kHandOffMailboxSize, '\0');
    mailbox.Block().Lock();
    mailbox.Block().CopyOut(block.data());
    const std::uint64_t taken = TakenCount(block) + 1;
    std::memcpy(block.data() + kHandOffBlockSize, &taken, sizeof taken);
    mailbox.Block().CopyIn(block.data());
    mailbox.FullEvent().Reset();
    mailbox.Block().Unlock();
    // A block without its NUL is taken up to its end, never beyond.
    const void* end = std::memchr(block.data(), '\0', kHandOffBlockSize);
    const std::size_t length =
        end == nullptr ? kHandOffBlockSize : static_cast<std::size_t>(static_cast<const char*>(end) - block.data());
    return std::string(block.data(), length);
}

std::vector<std::string> TakeHandedOffPaths(HandOffMailbox& mailbox, int burstMs) {
    std::vector<std::string> paths;
    std::optional<std::string> path = TakeHandedOffPath(mailbox);
    if (!path) return paths;
    paths.push_back(std::move(*path));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(burstMs);
    // Waiting senders poll every 20 ms: with many of them the slot is full
    // again within a millisecond or so; with one, it stays empty and this ends.
    int misses = 0;
    while (misses < 5 && std::chrono::steady_clock::now() < end) {
        if ((path = TakeHandedOffPath(mailbox))) {
            paths.push_back(std::move(*path));
            misses = 0;
        } else {
            ++misses;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return paths;
}

bool RunProgram(const std::vector<std::string>& arguments, bool wait) {
    if (arguments.empty()) return false;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    sigset_t noSignals;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Its own session: the started instance outlives the hand-off process and
    // its terminal's job control, like a program started from the desktop.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) return false;
    if (wait) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

HandOffResult PassFilesToRunningInstance(HandOffMailbox& mailbox, const std::vector<std::string>& paths,
                                         const std::string& programPath, const HandOffTiming& timing,
                                         std::size_t* delivered) {
    std::size_t next = 0;
    if (delivered != nullptr) *delivered = 0;
    if (paths.empty()) return HandOffResult::kNoPath;
    for (const std::string& path : paths) {
        if (path.empty()) return HandOffResult::kNoPath;
        if (!FitsBlock(path)) return HandOffResult::kPathTooLong;
    }
    if (!mailbox.IsOpen()) return HandOffResult::kNoMailbox;

    using Clock = std::chrono::steady_clock;
    const auto allowance = std::chrono::milliseconds(timing.startAllowanceMs);
    const auto giveUpAfter = std::chrono::milliseconds(timing.startAllowanceMs + timing.patienceMs);
    auto lastChange = Clock::now();
    std::uint64_t lastTaken = 0;
    bool takenKnown = false;
    // Held from starting an instance until it holds the instance event (or
    // its allowance is over), so that no second instance is started meanwhile.
    std::unique_ptr<SEvent> spawnHold;
    auto spawnedAt = Clock::now();

    // Whether an instance runs is looked at first, then once a second: many
    // waiting senders must not crowd the folder's lock.
    auto nextLook = Clock::now();
    for (;;) {
        const auto now = Clock::now();
        if (now >= nextLook) {
            nextLook = now + std::chrono::milliseconds(1000);
            // The probes only look: an instance starting at this moment must
            // not find an event that a probe made.
            const bool instanceRuns = NamedObjectExists(kInstanceEventName);
            if (spawnHold && (instanceRuns || now - spawnedAt >= allowance)) spawnHold.reset();
            if (!spawnHold && !instanceRuns && !NamedObjectExists(kSpawnEventName)) {
                bool otherStart = false;
                spawnHold = std::make_unique<SEvent>(kSpawnEventName, &otherStart);
                if (otherStart || !spawnHold->IsOpen()) {
                    spawnHold.reset();
                } else {
                    RunProgram({programPath}, false);
                    spawnedAt = now;
                    lastChange = now;  // the new instance has its allowance
                }
            }
            // While the instance this started gets going, look more often.
            if (spawnHold) nextLook = now + std::chrono::milliseconds(timing.pollMs);
        }

        std::uint64_t taken = 0;
        if (OfferPath(mailbox, paths[next], &taken)) {
            lastChange = Clock::now();
            ++next;
            if (delivered != nullptr) *delivered = next;
            if (next == paths.size()) break;
        } else if (!takenKnown || taken != lastTaken) {
            // The slot changed hands since the last look: the instance is taking.
            if (takenKnown) lastChange = Clock::now();
            takenKnown = true;
            lastTaken = taken;
        }
        if (Clock::now() - lastChange >= giveUpAfter) return HandOffResult::kNotTaken;
        SleepMs(timing.pollMs);
    }
    // Keep the mailbox alive until the instance that this started holds it
    // too (it opens the mailbox before the instance event).
    while (spawnHold && !NamedObjectExists(kInstanceEventName) && Clock::now() - spawnedAt < allowance)
        SleepMs(timing.pollMs);
    return HandOffResult::kDelivered;
}

HandOffResult PassFileToRunningInstance(HandOffMailbox& mailbox, const std::string& path,
                                        const std::string& programPath, const HandOffTiming& timing) {
    return PassFilesToRunningInstance(mailbox, std::vector<std::string>{path}, programPath, timing);
}

std::string HandOffProblem(HandOffResult result, const std::string& path, const HandOffTiming& timing) {
    switch (result) {
    case HandOffResult::kDelivered: return std::string();
    case HandOffResult::kNoPath: return "kestrov: <at> names no file";
    case HandOffResult::kPathTooLong:
        return "kestrov: the path is longer than " + std::to_string(kHandOffBlockSize - 1) +
            " bytes and was not handed over: " + path;
    case HandOffResult::kNotTaken:
        return "kestrov: no running instance took a file for " +
            std::to_string((timing.startAllowanceMs + timing.patienceMs) / 1000) +
            " seconds; it was not handed over: " + path;
    case HandOffResult::kNoMailbox:
        return "kestrov: files cannot be handed over without a usable private runtime folder; not handed over: " + path;
    }
    return std::string();
}

std::string OwnProgramPath() {
    std::vector<char> buffer(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace kestrov
