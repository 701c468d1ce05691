/*
 * Builds the list of conversion presets from a built-in set and a JSON file, and writes single
 * presets back to that file. PresetBook starts with the shipped presets and lays the file's valid
 * entries over them, noting in problems_ what it had to leave out. SavePreset reads through the
 * same ParseFile, so a file that cannot be parsed is never overwritten. PresetOfEntry and EntryOf
 * are the two directions of the format and must change together. What a quality number means
 * depends on the target, and StandardQuality, QualityFits and QualityText must agree on it.
 */
#include "app/batch/Presets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app/batch/JsonNesting.h"
#include "app/batch/TargetChoices.h"
#include "app/batch/Translation.h"
#include "app/desktop/SettingsStore.h"
#include "engine/formats/TargetFormats.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

using Json = nlohmann::ordered_json;

// Far more than any user's presets; a larger file is not read.
constexpr std::size_t kMostFileBytes = 1 << 20;
// The file nests three deep (an object, its list, each preset); the rest is
// room for fields of later versions.
constexpr int kDeepestNesting = 8;
// Counted in bytes, not letters: 64 bytes hold only 32 letters of two bytes each.
constexpr std::size_t kLongestName = 64;
constexpr std::size_t kLongestPattern = 4096;
// The values of the targets' scales that are not bit rates, as a summary names them.
constexpr char kLevelText[] = KESTROV_TRANSLATE_NOOP("Presets", "level %1");
constexpr char kQualityText[] = KESTROV_TRANSLATE_NOOP("Presets", "quality %1");

// The three we ship. MP3 VBR is not offered yet: "car" uses 192 kbit/s CBR
// until it is.
std::vector<Preset> ShippedPresets() {
    // Each quality is in its target's own scale: 192 is a bit rate for MP3, while 8 is a level for
    // FLAC.
    std::vector<Preset> shipped(3);
    shipped[0].name = "car";
    shipped[0].target = kOutputMp3;
    shipped[0].quality = 192;
    shipped[1].name = "phone";
    shipped[1].target = kOutputOpus;
    shipped[1].quality = 96;
    shipped[1].maxArtSize = 500;
    shipped[2].name = "archive";
    shipped[2].target = kOutputFlac;
    shipped[2].quality = 8;
    for (Preset& preset : shipped) preset.shipped = true;
    return shipped;
}

// Folds only A to Z, whatever the locale. Bytes of multibyte letters pass unchanged, so names that
// differ in the case of an accented letter remain two names.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length of the sequence. For C3 A9, C3 shifted right by
        // 5 is 6, so two bytes are expected, and A9 passes the test for a continuation byte.
        const std::size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 6                 ? 2
            : (lead >> 4) == 14                ? 3
            : (lead >> 3) == 30                ? 4
                                               : 0;
        // Length 0 marks a byte that cannot start a character. The second test stops a sequence
        // cut off by the end of the text before the loop reads past it.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// "line 3, column 7" of a byte offset.
std::string PlaceOf(const std::string& text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return FillArguments(Translate("Presets", "line %1, column %2"), {std::to_string(line), std::to_string(column)});
}

// One open file, closed by the destructor.
class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time, when its number may already belong to
    // another file.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Fd() const { return fd_; }
    // Closes now; false when the close failed (written data may be lost).
    bool Close() {
        const int fd = fd_;
        // Cleared before the close, so that the destructor does not close again even when this
        // close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// A missing file is kept apart from a failed read: ParseFile takes the first for an empty list,
// and the second stops both loading and saving.
enum class FileRead { kRead, kMissing, kFailed };

// The whole file, when it is a regular file of a sane size; a special file
// (a FIFO) is never waited on.
FileRead ReadWholeFile(const std::string& path, std::string& text, std::string& why) {
    // O_NONBLOCK lets the open of a FIFO return at once, so that the check below can refuse it.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Fd() < 0) {
        if (errno == ENOENT) return FileRead::kMissing;
        why = std::strerror(errno);
        return FileRead::kFailed;
    }
    struct stat info {};
    // Examines the open descriptor rather than the path, so the file tested is the one that is
    // read.
    if (::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        why = Translate("Presets", "it is not a regular file");
        return FileRead::kFailed;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Fd(), buffer, sizeof buffer);
        // A signal that interrupts the read is no error; the read is simply tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            why = std::strerror(errno);
            return FileRead::kFailed;
        }
        if (got == 0) return FileRead::kRead;
        text.append(buffer, static_cast<std::size_t>(got));
        // The limit is applied to the bytes read, not to a size asked beforehand, so it also holds
        // for a file that grows meanwhile. The text exceeds it by at most one buffer.
        if (text.size() > kMostFileBytes) {
            why = FillArguments(Translate("Presets", "it is larger than %1 KiB"),
                                {std::to_string(kMostFileBytes / 1024)});
            return FileRead::kFailed;
        }
    }
}

// The file parsed; false with why it cannot be (a missing file is an empty list).
bool ParseFile(const std::string& path, Json& document, std::string& problem) {
    std::string text;
    std::string why;
    const FileRead read = ReadWholeFile(path, text, why);
    if (read == FileRead::kMissing) {
        // An empty list has the same shape as a parsed file, so SavePreset can append to it and
        // create the file with its first preset.
        document = Json{{"presets", Json::array()}};
        return true;
    }
    if (read == FileRead::kFailed) {
        problem = FillArguments(Translate("Presets", "The presets file '%1' could not be read (%2)"), {path, why});
        return false;
    }
    // The file and what is wrong with it.
    auto damaged = [&path](const std::string& what) {
        return FillArguments(Translate("Presets", "The presets file '%1' is damaged (%2)"), {path, what});
    };
    // Measured on the raw text, before the parser builds any value from it.
    if (JsonNestingDepth(text) > kDeepestNesting) {
        problem = damaged(Translate("Presets", "it nests deeper than a list of presets"));
        return false;
    }
    try {
        document = Json::parse(text);
    } catch (const Json::parse_error& error) {
        // The library counts bytes from 1 and PlaceOf from 0, hence the step back; 0 means no
        // known position and is kept from wrapping.
        problem = damaged(FillArguments(Translate("Presets", "not JSON at %1"),
                                        {PlaceOf(text, error.byte > 0 ? error.byte - 1 : 0)}));
        return false;
    } catch (const Json::exception&) {
        // Parsing throws something other than a parse_error for a number too large for a double,
        // such as 1e999.
        problem = damaged(Translate("Presets", "a number out of range"));
        return false;
    }
    // The order matters: asking for a member of a value that is no object throws, and this line
    // stands outside the try block.
    if (!document.is_object() || !document.contains("presets") || !document["presets"].is_array()) {
        problem = damaged(Translate("Presets", "no list of presets"));
        return false;
    }
    return true;
}

// A whole number within 32 bits; false for any other value.
bool WholeNumber(const Json& value, std::int32_t& number) {
    // The unsigned case must come first, because is_number_integer is true for it as well and a
    // value beyond the signed 64-bit range would be read as negative.
    if (value.is_number_unsigned()) {
        const std::uint64_t whole = value.get<std::uint64_t>();
        // Compared at full width before narrowing: 4294967392 would otherwise shrink to 96 and
        // pass as a bit rate.
        if (whole > static_cast<std::uint64_t>(INT32_MAX)) return false;
        number = static_cast<std::int32_t>(whole);
        return true;
    }
    // Refuses fractions too, and even 8.0, which the parser stores as a floating-point number.
    if (!value.is_number_integer()) return false;
    const std::int64_t whole = value.get<std::int64_t>();
    if (whole < INT32_MIN || whole > INT32_MAX) return false;
    number = static_cast<std::int32_t>(whole);
    return true;
}

const TargetFormat* TargetOfName(const Json& value) {
    return value.is_string() ? FindTargetByCommandName(value.get<std::string>()) : nullptr;
}

// One entry of the file as a preset; false with what is wrong with it.
bool PresetOfEntry(const Json& entry, Preset& preset, std::string& wrong) {
    if (!entry.is_object()) {
        wrong = Translate("Presets", "it is not an object");
        return false;
    }
    // Each member is looked for with contains before it is read, since operator[] on a constant
    // object requires the key to exist.
    if (!entry.contains("name") || !entry["name"].is_string() || !IsPresetName(entry["name"].get<std::string>())) {
        wrong = FillArguments(Translate("Presets", "it has no name of 1 to %1 bytes"), {std::to_string(kLongestName)});
        return false;
    }
    // Set before the other members are checked, so that a caller can name the preset in its
    // message when one of them is wrong.
    preset.name = entry["name"].get<std::string>();
    const TargetFormat* target = entry.contains("target") ? TargetOfName(entry["target"]) : nullptr;
    if (!target) {
        wrong = FillArguments(Translate("Presets", "its target is not one of %1"), {TargetCommandNames()});
        return false;
    }
    preset.target = target->id;
    // The standard value stands when the entry gives no quality. The target must be known by now,
    // as it decides both this value and the range tested below.
    preset.quality = StandardQuality(target->id);
    if (entry.contains("quality")) {
        std::int32_t quality = 0;
        // WAV takes no quality at all, so even a 0 in the entry is refused.
        if (target->id == kOutputWav || !WholeNumber(entry["quality"], quality) || !QualityFits(target->id, quality)) {
            wrong =
                FillArguments(Translate("Presets", "its quality is not one of the %1 target's"), {target->commandName});
            return false;
        }
        preset.quality = quality;
    }
    if (entry.contains("keep_tree")) {
        if (!entry["keep_tree"].is_boolean()) {
            wrong = Translate("Presets", "keep_tree is not true or false");
            return false;
        }
        preset.keepTree = entry["keep_tree"].get<bool>();
    }
    if (entry.contains("max_art_size")) {
        // Only 0 or a size within the two limits passes, so no negative number reaches the
        // unsigned cast below.
        std::int32_t size = -1;
        const bool fits = WholeNumber(entry["max_art_size"], size) &&
            (size == 0 ||
             (size >= static_cast<std::int32_t>(kLeastArtSize) && size <= static_cast<std::int32_t>(kMostArtSize)));
        if (!fits) {
            wrong = FillArguments(Translate("Presets", "max_art_size is not 0 (any size) or %1 to %2 pixels"),
                                  {std::to_string(kLeastArtSize), std::to_string(kMostArtSize)});
            return false;
        }
        preset.maxArtSize = static_cast<std::uint32_t>(size);
    }
    if (entry.contains("name_pattern")) {
        const Json& pattern = entry["name_pattern"];
        if (!pattern.is_string() || pattern.get<std::string>().size() > kLongestPattern) {
            wrong = FillArguments(Translate("Presets", "name_pattern is not a text of up to %1 bytes"),
                                  {std::to_string(kLongestPattern)});
            return false;
        }
        preset.namePattern = pattern.get<std::string>();
    }
    return true;
}

Json EntryOf(const Preset& preset) {
    const TargetFormat* target = FindTarget(preset.target);
    Json entry = Json::object();
    entry["name"] = preset.name;
    entry["target"] = target ? target->commandName : "mp3";
    // Left out for WAV because PresetOfEntry refuses an entry that has both; a saved WAV preset
    // could not be loaded again.
    if (preset.target != kOutputWav) entry["quality"] = preset.quality;
    entry["keep_tree"] = preset.keepTree;
    entry["max_art_size"] = preset.maxArtSize;
    if (!preset.namePattern.empty()) entry["name_pattern"] = preset.namePattern;
    return entry;
}

bool WriteAll(int fd, const std::string& text) {
    // write may take only part of the text, so the loop goes on from the bytes done. A result of 0
    // counts as failure, or the loop might never end.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::int32_t StandardQuality(std::uint8_t target) {
    // For MP3 the quality is the bit rate itself, for WMA the index of a row in its table, and for
    // the others a value on the target's scale. An unknown target, or one without an option, gets
    // 0.
    if (target == kOutputMp3) return static_cast<std::int32_t>(kMp3BitrateRows[kMp3BitrateDefaultRow].kbps);
    if (target == kOutputWma) return static_cast<std::int32_t>(kWmaQualityDefaultRow);
    const TargetFormat* row = FindTarget(target);
    return row && row->option ? row->option->scale.standard : 0;
}

bool QualityFits(std::uint8_t target, std::int32_t quality) {
    if (target == kOutputMp3)
        return quality > 0 &&
            FindQualityRow(kMp3BitrateRows, &QualityRow::kbps, static_cast<std::uint32_t>(quality)) != nullptr;
    if (target == kOutputWma) return quality >= 0 && static_cast<std::size_t>(quality) < kWmaQualityRows.size();
    const TargetFormat* row = FindTarget(target);
    if (!row) return false;
    // A target without an option accepts only 0, the value StandardQuality gives it.
    return row->option ? row->option->scale.Holds(quality) : quality == 0;
}

std::string QualityText(std::uint8_t target, std::int32_t quality) {
    if (target == kOutputMp3) return std::to_string(quality) + " kbit/s";
    // The fit is tested first because the quality is used as an index into the table.
    if (target == kOutputWma && QualityFits(target, quality)) {
        const QualityRow& row = kWmaQualityRows[static_cast<std::size_t>(quality)];
        return std::to_string(row.rate) + " Hz " + std::to_string(row.kbps) + " kbit/s";
    }
    const TargetFormat* row = FindTarget(target);
    // An empty text tells PresetSummary that there is no quality to show.
    if (!row || !row->option) return {};
    if (row->option->unit[0] != '\0') return std::to_string(quality) + " kbit/s";
    // "FLAC level" names the value "level".
    const std::string what = row->option->what;
    // A name without a space is taken whole: rfind then returns npos, and adding 1 wraps it to 0.
    const std::string noun = what.substr(what.rfind(' ') + 1);
    return FillArguments(Translate("Presets",
                                   noun == "level"         ? kLevelText
                                       : noun == "quality" ? kQualityText
                                                           : "%1"),
                         {std::to_string(quality)});
}

std::string PresetSummary(const Preset& preset) {
    const TargetFormat* target = FindTarget(preset.target);
    std::string text = target ? target->commandName : "?";
    const std::string quality = QualityText(preset.target, preset.quality);
    // The summary grows only by what applies: with no quality the target stands alone, and the
    // limits on covers and the name pattern appear only when set. The shipped "phone" gets "covers
    // at most 500 px".
    if (!quality.empty()) text += " " + quality;
    text += ", " + (preset.keepTree ? Translate("Presets", "keep tree") : Translate("Presets", "flat"));
    if (preset.maxArtSize > 0)
        text += ", " + FillArguments(Translate("Presets", "covers at most %1 px"), {std::to_string(preset.maxArtSize)});
    if (!preset.namePattern.empty())
        text += ", " + FillArguments(Translate("Presets", "names \"%1\""), {preset.namePattern});
    return text;
}

std::string PresetsFilePath() {
    // The presets lie in the same folder as the settings file.
    return PathFolder(SettingsFilePath()) + "presets.json";
}

bool IsPresetName(const std::string& name) {
    if (name.empty() || name.size() > kLongestName || !IsUtf8(name)) return false;
    bool blank = true;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are parts of multibyte characters, already checked by IsUtf8, and
        // pass. Line breaks and tabs are refused along with the other controls.
        if (byte < 0x20 || byte == 0x7F) return false;
        if (c != ' ') blank = false;
    }
    // A name made only of spaces is refused, since it would show as nothing in a list or message.
    return !blank;
}

// The shipped presets are in place before the file is read, so every way out of the constructor
// leaves a usable book.
PresetBook::PresetBook(const std::string& path) : presets_(ShippedPresets()) {
    Json document;
    std::string problem;
    if (!ParseFile(path, document, problem)) {
        problems_.push_back(
            FillArguments(Translate("Presets", "%1; only the shipped presets can be used."), {problem}));
        return;
    }
    std::size_t number = 0;
    for (const Json& entry : document["presets"]) {
        // Counts entries that are left out as well, so the number in a message is the entry's
        // place in the file, from 1.
        ++number;
        Preset preset;
        std::string wrong;
        if (!PresetOfEntry(entry, preset, wrong)) {
            const std::string line = preset.name.empty()
                ? FillArguments(Translate("Presets", "Preset %1 of the presets file '%2' is left out: %3."),
                                {std::to_string(number), path, wrong})
                : FillArguments(Translate("Presets", "Preset %1 ('%2') of the presets file '%3' is left out: %4."),
                                {std::to_string(number), preset.name, path, wrong});
            problems_.push_back(line);
            continue;
        }
        // The file's preset stands in for one of the same name, ours or an earlier one of the file.
        bool replaced = false;
        for (Preset& known : presets_) {
            if (LowerCase(known.name) != LowerCase(preset.name)) continue;
            // Replaces the whole preset but keeps its place in the list. Nothing is inherited: a
            // "phone" entry of the file without max_art_size does not keep the shipped limit of
            // 500.
            known = preset;
            replaced = true;
            break;
        }
        if (!replaced) presets_.push_back(std::move(preset));
    }
}

const Preset* PresetBook::Find(const std::string& name) const {
    // The pointer leads into the book's own list and must not outlive it.
    for (const Preset& preset : presets_)
        if (LowerCase(preset.name) == LowerCase(name)) return &preset;
    return nullptr;
}

std::string PresetBook::NamesText() const {
    std::string text;
    for (std::size_t i = 0; i < presets_.size(); ++i) {
        // The last name is joined by "or": the shipped three read "car, phone or archive".
        if (i > 0) text += i + 1 == presets_.size() ? " or " : ", ";
        text += presets_[i].name;
    }
    return text;
}

bool SavePreset(const std::string& path, const Preset& preset, std::string& problem) {
    // Checked before the file is touched: an entry with a name that PresetOfEntry refuses would be
    // left out at the next load.
    if (!IsPresetName(preset.name)) {
        problem = FillArguments(Translate("Presets", "A preset's name has 1 to %1 characters, none of them a control."),
                                {std::to_string(kLongestName)});
        return false;
    }
    Json document;
    if (!ParseFile(path, document, problem)) {
        problem =
            FillArguments(Translate("Presets", "%1; it is left as it is and the preset is not saved."), {problem});
        return false;
    }
    Json& entries = document["presets"];
    bool replaced = false;
    // Goes on after a match. PresetBook lets the last of several equal names win, so changing only
    // the first would leave an older one in force.
    for (Json& entry : entries) {
        // Entries that are no object or have no name are passed over and written back as they
        // were, so saving one preset does not drop them.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
        if (LowerCase(entry["name"].get<std::string>()) != LowerCase(preset.name)) continue;
        entry = EntryOf(preset);
        replaced = true;
    }
    if (!replaced) entries.push_back(EntryOf(preset));
    // With the replace handler, bytes that are not UTF-8 become a replacement character; the
    // default handler would throw. A name pattern can hold such bytes, as only the name is checked
    // for them.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    // Written beside the file under a temporary name and renamed onto it: the
    // file is the old one or the new one, never a part.
    const std::string folder = PathFolder(path);
    CreateFolderPath(folder);
    // In the target's own folder, because rename cannot cross file systems. mkstemp needs the six
    // X at the end and writes the chosen name over them, so this string names the real file
    // afterwards.
    std::string temporary = folder + ".presets-XXXXXX";
    auto unable = [&path](int error) {
        return FillArguments(Translate("Presets", "Unable to save the preset in '%1' (%2)."),
                             {path, std::strerror(error)});
    };
    FileHandle file(::mkstemp(temporary.data()));
    if (file.Fd() < 0) {
        problem = unable(errno);
        return false;
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on a file whose contents never arrived.
    const bool written = WriteAll(file.Fd(), text) && ::fsync(file.Fd()) == 0;
    // Kept now because closing the file may overwrite errno.
    const int writeError = errno;
    // Close stands first so that it runs after a failed write too. A failed close counts as a
    // failed save, since some file systems report lost data only then.
    if (!file.Close() || !written) {
        ::unlink(temporary.c_str());
        problem = unable(written ? errno : writeError);
        return false;
    }
    // Replaces an existing file in one step. Up to here the old presets are untouched, and a
    // failure removes only the temporary file.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        problem = unable(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace kestrov
