/*
 * Writes a plan as one JSON object per line and reads it back under strict checks. The head comes
 * first because it fixes the target, whose extension every destination must carry, and the number
 * of rows, against which the rest is counted. LineReader hands ReadPlanFile one bounded line at a
 * time, RowOf turns a parsed line into a row, and NameOf picks the exact bytes of each name. The
 * first fault ends the reading with a message, so a caller gets a complete plan or none.
 */
#include "cli/FrozenPlan.h"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "app/batch/Destination.h"
#include "app/batch/Translation.h"
#include "cli/RunReport.h"
#include "engine/formats/TargetFormats.h"
#include "support/Paths.h"
#include "support/RegularFile.h"

namespace kestrov {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kPlanVersion = 1;
// RowOf pairs these by position with the members of FrozenRow, so the order here and in its
// targets array must agree. WritePlanFile writes the same names.
constexpr const char* kNameFields[] = {"source", "folder", "relative", "destination"};

// The plain field is written in either case. For a name that is not valid UTF-8 it is only a
// readable approximation, and the base64 field carries the real bytes.
void PutName(Json& object, const char* field, const std::string& name) {
    object[field] = name;
    if (!IsValidUtf8(name)) object[std::string(field) + "_base64"] = Base64(name);
}

std::string Dump(const Json& object) {
    // An indent of -1 keeps the object on one line, as the line-based reader needs. Invalid UTF-8
    // is replaced, since the library's default handler would throw.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Strict base64 back to bytes: padded, no other characters.
std::optional<std::string> FromBase64(const std::string& text) {
    // Empty text passes and decodes to an empty string.
    if (text.size() % 4 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is looked for only in the last group; an '=' anywhere else fails in digit().
        const std::size_t padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
        // Refuses a last group such as "ab=c", where a character follows the padding.
        if (padding == 1 && text[i + 2] == '=') return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int d = k >= 4 - padding ? 0 : digit(text[i + k]);
            if (d < 0) return std::nullopt;
            value = value << 6 | static_cast<std::uint32_t>(d);
        }
        // Four digits of 6 bits make 24 bits, or three bytes, less one for each padding character.
        // "TWE=" has the digits 19, 22 and 4 and a 0 for the padding, which gives 0x4D6100; the
        // bytes 4D and 61 are kept, "Ma".
        bytes += static_cast<char>(value >> 16 & 0xFF);
        if (padding < 2) bytes += static_cast<char>(value >> 8 & 0xFF);
        if (padding < 1) bytes += static_cast<char>(value & 0xFF);
    }
    return bytes;
}

// A name field of a row, its exact bytes preferred; empty with why not.
std::optional<std::string> NameOf(const Json& row, const std::string& field, std::string& wrong) {
    const auto exact = row.find(field + "_base64");
    if (exact != row.end()) {
        // Once the base64 field is there, it alone decides. Falling back to the plain field after
        // a decoding error could name another file, as its invalid bytes were replaced in writing.
        std::optional<std::string> bytes = exact->is_string() ? FromBase64(exact->get<std::string>()) : std::nullopt;
        if (!bytes) wrong = FillArguments(Translate("Plan", "'%1_base64' is not base64"), {field});
        return bytes;
    }
    const auto plain = row.find(field);
    if (plain == row.end() || !plain->is_string()) {
        wrong = FillArguments(Translate("Plan", "'%1' is missing or not text"), {field});
        return std::nullopt;
    }
    return plain->get<std::string>();
}

bool IsAbsolutePath(const std::string& path) {
    // JSON text can carry a zero byte, at which a system call would end the path early and reach a
    // different file than the one checked.
    return !path.empty() && path.front() == '/' && !PathTooLong(path) && path.find('\0') == std::string::npos;
}

// The row of a line; nullopt with why not.
std::optional<FrozenRow> RowOf(const Json& object, const std::string& extension, std::string& wrong) {
    FrozenRow row;
    std::string* const targets[] = {&row.source, &row.baseFolder, &row.relative, &row.destination};
    for (std::size_t i = 0; i < std::size(kNameFields); ++i) {
        std::optional<std::string> name = NameOf(object, kNameFields[i], wrong);
        // NameOf has already filled wrong.
        if (!name) return std::nullopt;
        *targets[i] = std::move(*name);
    }
    // Each failed check sets wrong and drops to the nullopt at the end. A destination must have
    // the target's extension and more in its name than that extension alone; a folder may be
    // empty, but otherwise has to end in '/'.
    if (!IsAbsolutePath(row.source)) {
        wrong = Translate("Plan", "'source' is not an absolute path");
    } else if (!IsAbsolutePath(row.destination)) {
        wrong = Translate("Plan", "'destination' is not an absolute path");
    } else if (PathExtension(row.destination) != extension || PathFileName(row.destination) == extension) {
        // A plan names outputs of its target only, never just any file.
        wrong = FillArguments(Translate("Plan", "'destination' is not a %1 file"), {extension});
    } else if (!row.baseFolder.empty() && (!IsAbsolutePath(row.baseFolder) || row.baseFolder.back() != '/')) {
        wrong = Translate("Plan", "'folder' is neither empty nor a folder's absolute path");
    } else if (row.relative.find('\0') != std::string::npos || PathTooLong(row.relative)) {
        wrong = Translate("Plan", "'relative' is not a path");
    } else {
        return row;
    }
    return std::nullopt;
}

// The lines of a file, each at most kMostPlanLineBytes long.
class LineReader {
public:
    // The descriptor is borrowed: it is not closed here and has to stay open as long as the reader
    // is used.
    explicit LineReader(int fd) : fd_(fd) {}
    // False at the end, or with tooLong set for a line past the limit, or with failed set.
    bool Next(std::string& line) {
        line.clear();
        for (;;) {
            const std::size_t end = buffer_.find('\n', start_);
            if (end != std::string::npos) {
                line.append(buffer_, start_, end - start_);
                start_ = end + 1;
                // A line found whole in the buffer can still be past the limit, so it is checked
                // here too.
                return !Overlong(line);
            }
            // The rest of the buffer is the start of a line that goes on in the next chunk, so it
            // moves into line before the buffer is refilled.
            line.append(buffer_, start_, std::string::npos);
            buffer_.clear();
            start_ = 0;
            // Checked before each further read, so a file without newlines is given up after at
            // most one 65536-byte chunk beyond the limit and does not fill the memory.
            if (Overlong(line)) return false;
            char chunk[65536];
            const ssize_t got = ::read(fd_, chunk, sizeof chunk);
            // A read interrupted by a signal is tried again; what line holds so far is kept.
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) failed = true;
            // A last line without a newline is still delivered, and the call after it finds the
            // end. After a read error the partial line is withheld.
            if (got <= 0) return !line.empty() && !failed;
            buffer_.assign(chunk, static_cast<std::size_t>(got));
        }
    }
    bool tooLong = false;
    bool failed = false;

private:
    bool Overlong(const std::string& line) {
        // A line of exactly the limit passes. The flag is never reset, so the reader is finished
        // once it is set.
        if (line.size() > kMostPlanLineBytes) tooLong = true;
        return tooLong;
    }
    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;
};

}  // namespace

bool WritePlanFile(const std::string& path, const FrozenPlan& plan, std::string& problem) {
    RunReport file(path);
    if (!file.IsOpen()) {
        problem = FillArguments(Translate("Plan", "Unable to write the plan '%1'."), {path});
        return false;
    }
    const TargetFormat* target = FindTarget(plan.outputFormat);
    Json head = Json::object();
    head["kestrov_plan"] = kPlanVersion;
    head["target"] = target ? target->commandName : "";
    // The count lets ReadPlanFile notice a file that was cut off between two lines.
    head["rows"] = plan.rows.size();
    file.AddLine(Dump(head));
    for (const FrozenRow& row : plan.rows) {
        Json object = Json::object();
        PutName(object, "source", row.source);
        PutName(object, "folder", row.baseFolder);
        PutName(object, "relative", row.relative);
        PutName(object, "destination", row.destination);
        file.AddLine(Dump(object));
    }
    // What AddLine did is not looked at above, so the result of Close decides whether the plan
    // counts as written.
    if (file.Close()) return true;
    problem = FillArguments(Translate("Plan", "Unable to write the plan '%1'."), {path});
    return false;
}

std::optional<FrozenPlan> ReadPlanFile(const std::string& path, std::string& problem) {
    const RegularFile file(path);
    if (!file.IsOpen()) {
        problem = FillArguments(file.Status() == RegularFile::State::kNotRegular
                                    ? Translate("Plan", "Unable to read the plan '%1': it is not a regular file.")
                                    : Translate("Plan", "Unable to read the plan '%1'."),
                                {path});
        return std::nullopt;
    }
    // file has to outlive lines, which reads through its handle.
    LineReader lines(file.Handle());
    FrozenPlan plan;
    std::uint64_t announced = 0;
    bool headSeen = false;
    std::string line;
    std::size_t number = 0;
    while (lines.Next(line)) {
        // Empty lines are counted although they are skipped, so the number in a message matches
        // what an editor shows.
        ++number;
        if (line.empty()) continue;
        const std::string at = std::to_string(number);
        // One object of plain values: anything nested is refused before parsing.
        if (JsonNestingDepth(line) > 1) {
            problem = FillArguments(
                Translate("Plan", "'%1' line %2 is not a row of a plan: it nests deeper than a row."), {path, at});
            return std::nullopt;
        }
        // With exceptions turned off, a syntax error comes back as a discarded value, which the
        // next test catches along with arrays and bare values.
        const Json object = Json::parse(line, nullptr, false);
        if (object.is_discarded() || !object.is_object()) {
            problem = FillArguments(Translate("Plan", "'%1' line %2 is not a row of a plan."), {path, at});
            return std::nullopt;
        }
        if (!headSeen) {
            const auto version = object.find("kestrov_plan");
            const auto target = object.find("target");
            const auto rows = object.find("rows");
            const TargetFormat* format = target != object.end() && target->is_string()
                ? FindTargetByCommandName(target->get<std::string>())
                : nullptr;
            // The end() tests stand before the uses of the same iterators and guard them. A
            // negative, fractional or quoted row count is not an unsigned number and is refused.
            if (version == object.end() || *version != kPlanVersion || format == nullptr || rows == object.end() ||
                !rows->is_number_unsigned() || rows->get<std::uint64_t>() > kMostPlanRows) {
                problem = FillArguments(Translate("Plan", "'%1' line %2 is not the head of a plan of this version."),
                                        {path, at});
                return std::nullopt;
            }
            plan.outputFormat = format->id;
            announced = rows->get<std::uint64_t>();
            headSeen = true;
            continue;
        }
        // Tested before the row is stored: with 2 announced, the third row is refused. This also
        // holds the list to the limit the head was checked against.
        if (plan.rows.size() >= announced) {
            problem = FillArguments(Translate("Plan", "'%1' line %2 is past the %3 rows its head announces."),
                                    {path, at, std::to_string(announced)});
            return std::nullopt;
        }
        std::string wrong;
        // The extension comes from the head, which is why no row can be accepted before it.
        std::optional<FrozenRow> row = RowOf(object, TargetExtension(plan.outputFormat), wrong);
        if (!row) {
            problem = FillArguments(Translate("Plan", "'%1' line %2 is not a row of a plan: %3."), {path, at, wrong});
            return std::nullopt;
        }
        plan.rows.push_back(std::move(*row));
    }
    // The loop ends alike for a long line, a read error and the end of the file; the flags tell
    // them apart. They come before the row count, or such a file would be called incomplete.
    if (lines.tooLong) {
        problem = FillArguments(Translate("Plan", "'%1' line %2 is longer than a row of a plan may be (%3 bytes)."),
                                {path, std::to_string(number + 1), std::to_string(kMostPlanLineBytes)});
        return std::nullopt;
    }
    if (lines.failed) {
        problem = FillArguments(Translate("Plan", "Unable to read the plan '%1'."), {path});
        return std::nullopt;
    }
    if (!headSeen) {
        problem = FillArguments(Translate("Plan", "'%1' is not a plan: it has no head."), {path});
        return std::nullopt;
    }
    // Only too few rows can get here, as the loop refuses a surplus.
    if (plan.rows.size() != announced) {
        problem = FillArguments(Translate("Plan", "'%1' holds %2 rows of the %3 its head announces: it is incomplete."),
                                {path, std::to_string(plan.rows.size()), std::to_string(announced)});
        return std::nullopt;
    }
    return plan;
}

}  // namespace kestrov
