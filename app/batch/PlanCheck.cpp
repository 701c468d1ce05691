/*
 * Predicts, before anything is converted, whether the outputs can be written and will fit.
 * FolderCheck finds the nearest existing folder for a destination, tests its permissions and keeps
 * the verdict, which FolderProblems gathers into lines without repeats. EstimatedOutputBytes turns
 * a source into seconds of audio and those into output bytes. SpaceTally sums such estimates by
 * file system, so all calls of Add must come before Shortfalls, which compares the sums with the
 * free space of that moment.
 */
#include "app/batch/PlanCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <unordered_set>

#include "app/batch/Translation.h"
#include "engine/formats/TargetFormats.h"
#include "support/ByteCursor.h"
#include "support/Paths.h"
#include "support/RegularFile.h"
#include "support/SFile.h"

namespace kestrov {

namespace {

// Gives a folder one spelling, so that both lookup tables here find it with or without its closing
// slash.
std::string AsFolder(std::string folder) {
    AppendSlash(folder);
    return folder;
}

// The folder above folder (both ending in "/"); empty at the root.
std::string ParentFolder(const std::string& folder) {
    // The closing slash goes first, or PathFolder would return the same folder: "/a/b/" becomes
    // "/a/b" and then "/a/".
    if (folder.size() <= 1) return {};
    return PathFolder(folder.substr(0, folder.size() - 1));
}

// stat of the entry a folder path names: "a/b/" of a file b is that file.
int StatEntry(const std::string& folder, struct stat& info) {
    // With the slash left on, stat of a plain file fails, and a file in the way would look like a
    // missing folder. The root keeps its slash, being nothing else.
    const std::string entry = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    return ::stat(entry.c_str(), &info);
}

}  // namespace

const std::string& FolderCheck::Problem(const std::string& folder) {
    return Examine(folder).problem;
}

std::string FolderCheck::DestinationProblem(const std::string& destination) {
    const Entry& entry = Examine(PathFolder(destination));
    // Overwriting a file needs write permission on the file, not on its folder. The exception
    // holds only where the folder exists; the other problems stand whatever the destination is.
    if (entry.existsUnwritable && ::access(destination.c_str(), W_OK) == 0) return {};
    return entry.problem;
}

const FolderCheck::Entry& FolderCheck::Examine(const std::string& folderPath) {
    const std::string folder = AsFolder(folderPath);
    // The first verdict stays for the life of this object; a folder made or changed later is not
    // examined again.
    if (const auto found = entries_.find(folder); found != entries_.end()) return found->second;
    Entry entry;
    std::string& problem = entry.problem;
    struct stat info {};
    if (StatEntry(folder, info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            problem = FillArguments(
                Translate("PlanCheck", "Unable to create the folder '%1': a file of that name is in the way."),
                {folder});
        } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            problem = FillArguments(Translate("PlanCheck", "Unable to write to the folder '%1': %2."),
                                    {folder, SystemErrorInUserLanguage(errno)});
            // Set for this case alone, since only here can the destination already exist as a
            // writable file.
            entry.existsUnwritable = true;
        }
    } else {
        // Missing (or below a file): it can be made when the nearest folder
        // above it that exists is one that can be written into.
        std::string above = ParentFolder(folder);
        while (!above.empty() && StatEntry(above, info) != 0) above = ParentFolder(above);
        // The climb ran out of names without meeting anything that exists, so info describes
        // nothing and must not be read.
        if (above.empty()) {
            problem = FillArguments(Translate("PlanCheck", "Unable to create the folder '%1'."), {folder});
        } else if (!S_ISDIR(info.st_mode)) {
            problem = FillArguments(Translate("PlanCheck", "Unable to create the folder '%1': '%2' is a file."),
                                    {folder, above.substr(0, above.size() - 1)});
        } else if (::access(above.c_str(), W_OK | X_OK) != 0) {
            problem =
                FillArguments(Translate("PlanCheck", "Unable to create the folder '%1': '%2' is not writable (%3)."),
                              {folder, above, SystemErrorInUserLanguage(errno)});
        }
    }
    // The reference handed out stays valid while more folders are added, because an unordered_map
    // does not move its elements when it grows.
    return entries_.emplace(folder, std::move(entry)).first->second;
}

std::vector<std::string> FolderProblems(const std::vector<std::string>& destinations, FolderCheck& check) {
    std::vector<std::string> lines;
    std::unordered_set<std::string> named;
    for (const std::string& destination : destinations) {
        const std::string problem = check.DestinationProblem(destination);
        // Rows that share a folder get the same text, so the text itself serves as the key for
        // leaving out repeats.
        if (!problem.empty() && named.insert(problem).second) lines.push_back(problem);
    }
    return lines;
}

namespace {

// 16000 bytes per second: a source of 1,600,000 bytes counts as 100 seconds.
constexpr double kCompressedBytesPerSecond = 128000.0 / 8;  // what a compressed source is taken to hold
constexpr std::uint64_t kHeaderAllowance = 4096;

// Seconds of audio a WAV file holds, by its header; negative when the header does not say.
// fileSize: set to the file's size when it could be opened.
double WaveSeconds(const std::string& path, std::uint64_t& fileSize) {
    // A FIFO named .wav would block the plan here; it is no file to estimate.
    const RegularFile file(path);
    if (!file.IsOpen()) return -1;
    fileSize = file.Size();
    std::array<std::uint8_t, 4096> head{};
    const ssize_t got = ::read(file.Handle(), head.data(), head.size());
    if (got < 0) return -1;
    ByteCursor wave(head.data(), static_cast<std::size_t>(got));
    // NextIs only looks, so each Skip also passes the four letters just compared: eight bytes for
    // "RIFF" and its size, four for "WAVE".
    if (!wave.NextIs("RIFF") || !wave.Skip(8) || !wave.NextIs("WAVE") || !wave.Skip(4)) return -1;
    std::uint32_t bytesPerSecond = 0;
    while (wave.Has(8)) {
        const bool format = wave.NextIs("fmt ");
        const bool data = wave.NextIs("data");
        wave.Skip(4);
        const std::uint32_t size = wave.Le32();
        const std::uint64_t body = wave.Position();
        if (format) {
            // Tag, channels and rate come before the bytes per second.
            ByteCursor fields = wave;
            fields.Skip(8);
            if (fields.Has(4)) bytesPerSecond = fields.Le32();
        } else if (data) {
            // Without a rate from an earlier "fmt " chunk there is nothing to divide by.
            if (bytesPerSecond == 0) return -1;
            const std::uint64_t rest = fileSize > body ? fileSize - body : 0;
            // A size of 0 or all ones, or one larger than the file, is replaced by what the file
            // really holds. With the body at byte 44 of a file of 1,000,044 bytes, that is
            // 1,000,000.
            const std::uint64_t declared = size == 0 || size == 0xFFFFFFFFu || size > rest ? rest : size;
            return static_cast<double>(declared) / bytesPerSecond;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 6. The sum is made in 64
        // bits because 0xFFFFFFFF plus its padding would wrap to 0 in 32.
        if (!wave.Skip(std::uint64_t{size} + (size & 1u))) break;  // the rest lies past the head read
    }
    return -1;
}

}  // namespace

std::uint64_t EstimatedOutputBytes(const std::string& sourcePath, const ConversionSettings& settings) {
    std::uint64_t size = 0;
    const bool wave = EqualsNoCase(PathExtension(sourcePath), ".WAV");
    double seconds = wave ? WaveSeconds(sourcePath, size) : -1;
    if (!wave) size = PathFileSize(sourcePath);
    // Also the way out for a WAV file whose header gave no duration. One that could not be opened
    // has size 0 and is counted as the header allowance alone.
    if (seconds < 0) seconds = static_cast<double>(size) / kCompressedBytesPerSecond;
    const TargetFormat* target = FindTarget(settings.outputFormat);
    const double bytesPerSecond =
        target && target->bytesPerSecond ? target->bytesPerSecond(settings) : settings.wmaBitrate * 125.0;
    return static_cast<std::uint64_t>(seconds * bytesPerSecond) + kHeaderAllowance;
}

void SpaceTally::Add(const std::string& folderPath, std::uint64_t bytes) {
    const std::string folder = AsFolder(folderPath);
    // The device is looked up once per folder; later files for the same folder only add their
    // bytes.
    auto found = deviceOfFolder_.find(folder);
    if (found == deviceOfFolder_.end()) {
        // A folder still to be made lies on the file system of the nearest one above it.
        std::string existing = folder;
        struct stat info {};
        while (!existing.empty() && (StatEntry(existing, info) != 0 || !S_ISDIR(info.st_mode)))
            existing = ParentFolder(existing);
        // With no existing folder above there is no file system to charge, and these bytes are
        // left out of the tally.
        if (existing.empty()) return;
        const auto device = static_cast<std::uint64_t>(info.st_dev);
        found = deviceOfFolder_.emplace(folder, device).first;
        Need& need = needs_[device];
        // Several folders can share a device. The first one names it in the message and gives
        // statvfs a path that exists.
        if (need.folder.empty()) {
            need.folder = folder;
            need.existing = existing;
        }
    }
    needs_[found->second].bytes += bytes;
}

std::vector<SpaceShortfall> SpaceTally::Shortfalls() const {
    std::vector<SpaceShortfall> shortfalls;
    for (const auto& [device, need] : needs_) {
        struct statvfs info {};
        // A file system that cannot be queried yields no shortfall.
        if (::statvfs(need.existing.c_str(), &info) != 0) continue;
        // f_bavail counts the blocks open to ordinary users, without those reserved for root.
        const std::uint64_t available = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
        if (need.bytes > available) shortfalls.push_back({need.folder, need.bytes, available});
    }
    return shortfalls;
}

std::string ByteCountText(std::uint64_t bytes) {
    static const char* const units[] = {
        KESTROV_TRANSLATE_NOOP("PlanCheck", "%1 bytes"), KESTROV_TRANSLATE_NOOP("PlanCheck", "%1 kB"),
        KESTROV_TRANSLATE_NOOP("PlanCheck", "%1 MB"), KESTROV_TRANSLATE_NOOP("PlanCheck", "%1 GB"),
        KESTROV_TRANSLATE_NOOP("PlanCheck", "%1 TB")};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Steps are of 1000, not 1024, and stop at the last unit: 12,400,000 becomes 12.4 after two
    // steps, while 5,000 TB stays in TB.
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    std::string number = std::to_string(bytes);
    if (unit > 0) {
        // One decimal, with the decimal sign of the user's language.
        const auto tenths = static_cast<unsigned long long>(std::llround(value * 10));
        number =
            FillArguments(Translate("PlanCheck", "%1.%2"), {std::to_string(tenths / 10), std::to_string(tenths % 10)});
    }
    return FillArguments(Translate("PlanCheck", units[unit]), {number});
}

std::string ShortfallLine(const SpaceShortfall& shortfall) {
    return FillArguments(
        Translate("PlanCheck",
                  "Not enough free space for the converted files in '%1': about %2 are needed, %3 is free."),
        {shortfall.folder, ByteCountText(shortfall.needed), ByteCountText(shortfall.available)});
}

}  // namespace kestrov
