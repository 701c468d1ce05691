/*
 * Writes a run's report as one JSON object per line, and merges several such reports into one.
 * RunReport opens its target when constructed; Add passes a row through ReportLine to AddLine,
 * which writes to the descriptor without a buffer. A failed write is only remembered, and Close
 * tells of it. MergeReports takes the lines back in, checks their fields with WrongField and keeps
 * one row per source. Both directions share Dump and the "_base64" fields, which carry names that
 * are not valid UTF-8.
 */
#include "cli/RunReport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "app/batch/Translation.h"
#include "support/FileReplace.h"

namespace kestrov {

namespace {

using Json = nlohmann::ordered_json;

// Names as JSON text: U+FFFD for invalid bytes, the exact bytes beside in base64.
void PutName(Json& object, const char* field, const std::string& name) {
    object[field] = name;
    // Written only for invalid names. Two different ones can look alike once their bad bytes are
    // replaced, so MergeReports goes by this field where it is present.
    if (!IsValidUtf8(name)) object[std::string(field) + "_base64"] = Base64(name);
}

std::string Dump(const Json& object) {
    // The indent of -1 keeps the object on one line, which the format depends on. The library's
    // default handler would throw on invalid UTF-8; this one puts in U+FFFD.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The report's folder, held open while its file is opened in it.
class FolderHandle {
public:
    explicit FolderHandle(const std::string& folder) : fd_(OpenFolderOfTrustedLinks(folder)) {}
    ~FolderHandle() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// The report's file, made anew; never through a link in its place, nor
// through a link in its folder's path that another user planted in a shared
// (sticky) folder, and never another user's file in a shared folder. -1 with
// the reason when refused.
int OpenReportFile(const std::string& path, std::string& problem) {
    // Set before anything is tried, so that each return of -1 has a reason; more exact ones
    // replace it below. It is still set on success, so the result tells the outcome, not this
    // text.
    problem = FillArguments(Translate("Report", "Unable to write the report '%1'."), {path});
    const std::size_t slash = path.rfind('/');
    // The slash stays with the folder, so "/run.json" gives "/" and "run.json", not an empty
    // folder. A path that ends in "/" leaves an empty name and is refused.
    const FolderHandle folder(slash == std::string::npos ? "." : path.substr(0, slash + 1));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (folder.Get() < 0 || name.empty()) return -1;
    // With O_EXCL a file opened here is certainly new and needs none of the checks below. Only a
    // name already taken goes on to the second open.
    int fd = ::openat(folder.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Non-blocking, so that a pipe without a reader cannot stall the run.
    fd = ::openat(folder.Get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP)
            problem =
                FillArguments(Translate("Report", "Unable to write the report '%1': it is a symbolic link."), {path});
        return -1;
    }
    struct stat info {};
    struct stat holder {};
    // Examined through the open descriptors and not by path, so that the file checked is the very
    // one written to.
    bool usable = ::fstat(fd, &info) == 0 && ::fstat(folder.Get(), &holder) == 0;
    if (usable && (holder.st_mode & S_ISVTX) != 0 && info.st_uid != ::geteuid()) {
        problem = FillArguments(
            Translate("Report", "Unable to write the report '%1': it belongs to another user in a shared folder."),
            {path});
        usable = false;
    }
    // Emptied only now, not by O_TRUNC in the open, which would have wiped a file before its owner
    // was checked. Pipes and devices are left out because they cannot be truncated.
    if (usable && S_ISREG(info.st_mode)) usable = ::ftruncate(fd, 0) == 0;
    // Writes must block again: on a full pipe they would otherwise fail with EAGAIN, which AddLine
    // counts as a failed report.
    if (usable) usable = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

namespace {

// The first field of a row that is missing or of the wrong kind, as words; empty when none.
std::string WrongField(const Json& row) {
    // One table drives the check, and the first bad field in its order is the one reported. Fields
    // that are not in the table pass and are kept by the merge. A field that ReportLine may leave
    // out, such as loudness_lufs, must not be marked as required.
    enum class Kind { kText, kTextOrNull, kNumber, kNumberOrNull, kCount };
    static const struct {
        const char* name;
        Kind kind;
        bool required;
    } kFields[] = {
        {"source", Kind::kText, true},
        {"source_base64", Kind::kText, false},
        {"destination", Kind::kText, true},
        {"destination_base64", Kind::kText, false},
        {"status", Kind::kText, true},
        {"problem", Kind::kTextOrNull, true},
        {"reason", Kind::kTextOrNull, false},
        {"seconds", Kind::kNumber, true},
        {"bytes_in", Kind::kCount, true},
        {"bytes_out", Kind::kCount, true},
        {"loudness_lufs", Kind::kNumberOrNull, false},
    };
    for (const auto& field : kFields) {
        const auto at = row.find(field.name);
        if (at == row.end()) {
            if (field.required) return FillArguments(Translate("Report", "'%1' is missing"), {field.name});
            continue;
        }
        const Json& value = *at;
        bool right = false;
        const char* wrong = "";
        switch (field.kind) {
        case Kind::kText:
            right = value.is_string(), wrong = KESTROV_TRANSLATE_NOOP("Report", "'%1' is not text");
            break;
        case Kind::kTextOrNull:
            right = value.is_string() || value.is_null(),
            wrong = KESTROV_TRANSLATE_NOOP("Report", "'%1' is not text or null");
            break;
        case Kind::kNumber:
            right = value.is_number(), wrong = KESTROV_TRANSLATE_NOOP("Report", "'%1' is not a number");
            break;
        case Kind::kNumberOrNull:
            right = value.is_number() || value.is_null(),
            wrong = KESTROV_TRANSLATE_NOOP("Report", "'%1' is not a number or null");
            break;
        case Kind::kCount:
            // True only for whole numbers without a sign: 12 passes, while -1 and 12.0 do not.
            right = value.is_number_unsigned(), wrong = KESTROV_TRANSLATE_NOOP("Report", "'%1' is not a count");
            break;
        }
        if (!right) return FillArguments(Translate("Report", wrong), {field.name});
    }
    return std::string();
}

}  // namespace

// Decodes each sequence and checks its value as well as its shape. The lead byte gives the number
// of bytes to follow and the top bits of the code.
bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        int more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end: E2 82 has two bytes left but needs three, and 2 <= 2
        // refuses it before p[2] is read.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        // Indexed by the number of following bytes, the smallest code that needs that many. C0 AF
        // decodes to 0x2F, below 0x80, and is refused as overlong; ED A0 80 gives the surrogate
        // 0xD800, and F4 90 80 80 gives 0x110000, past the last code.
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (code < least[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

std::string Base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts matter where char is signed: a byte from 0x80 up would spread its sign over
        // the other bits. FF FE FD becomes 0xFFFEFD, cut into 63, 63, 59 and 61: "//79".
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 |
            static_cast<std::uint8_t>(bytes[i + 1]) << 8 | static_cast<std::uint8_t>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) text += digits[v >> shift & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // One byte left gives two digits and "==", two give three digits and "=". A lone FF
        // becomes 0xFF0000, digits 63 and 48: "/w==".
        std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        text += digits[v >> 18 & 63];
        text += digits[v >> 12 & 63];
        text += rest == 2 ? digits[v >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::string ReportLine(const ReportRow& row) {
    Json object = Json::object();
    PutName(object, "source", row.source);
    PutName(object, "destination", row.destination);
    object["status"] = row.status;
    object["problem"] = row.problem.empty() ? Json(nullptr) : Json(row.problem);
    object["reason"] = row.reason == nullptr ? Json(nullptr) : Json(row.reason);
    // Rounded to milliseconds by adding a half and cutting off, which suits values from zero up:
    // 1.2346 becomes 1235.1, then 1235, then 1.235.
    object["seconds"] = static_cast<double>(static_cast<std::int64_t>(row.seconds * 1000 + 0.5)) / 1000;
    object["bytes_in"] = row.bytesIn;
    object["bytes_out"] = row.bytesOut;
    // No field at all when there is no value, and null when it is not finite, since JSON has no
    // infinity. std::round also handles negative values: -14.237 becomes -1424, then -14.24.
    if (row.loudnessLufs)
        object["loudness_lufs"] =
            std::isfinite(*row.loudnessLufs) ? Json(std::round(*row.loudnessLufs * 100) / 100) : Json(nullptr);
    return Dump(object);
}

// An empty path means no report and "-" standard output. When the file cannot be opened, wanted_
// stays true with fd_ at -1 and the reason in problem_.
RunReport::RunReport(const std::string& path) : wanted_(!path.empty()) {
    if (path == "-") {
        fd_ = STDOUT_FILENO;
    } else if (wanted_) {
        fd_ = OpenReportFile(path, problem_);
        // Close closes only what was opened here; standard output stays open for the rest of the
        // program.
        ownFile_ = fd_ >= 0;
    }
}

RunReport::~RunReport() {
    // The result is lost here, so a caller that must know whether the report is complete calls
    // Close itself.
    Close();
}

void RunReport::Add(const ReportRow& row) {
    if (Writes()) AddLine(ReportLine(row));
}

void RunReport::AddLine(const std::string& text) {
    if (fd_ < 0) return;
    const std::string line = text + "\n";
    // Each row reaches the file whole as it ends, in one write: a report of a
    // killed run holds the rows done, each a complete line.
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, data, left);
        // An interrupted call wrote nothing and is repeated; a short write goes on from where it
        // stopped.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The descriptor stays open, so later rows are still tried, but Close will return
            // false whatever becomes of them.
            failed_ = true;
            return;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
}

bool RunReport::Close() {
    // Some write errors show only when the file is closed. Setting fd_ to -1 makes a second call,
    // such as the destructor's, harmless, with the same answer as the first.
    if (fd_ >= 0 && ownFile_ && ::close(fd_) != 0) failed_ = true;
    fd_ = -1;
    return !failed_;
}

// Reads all the reports before it prints, so an unreadable file or a bad line yields no output.
// error must be empty on entry, as the final result is taken from it.
bool MergeReports(const std::vector<std::string>& paths, std::FILE* out, std::string& error) {
    std::vector<Json> rows;
    std::unordered_map<std::string, std::size_t> rowOfSource;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = FillArguments(Translate("Report", "Unable to read the report '%1'."), {path});
            return false;
        }
        std::string line;
        // Empty lines are skipped but still counted, so the number in a message is the line's
        // place in the file.
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty()) continue;
            const std::string lineNumber = std::to_string(number);
            // Measured before parsing: a row is one object of plain values.
            if (JsonNestingDepth(line) > 1) {
                error = FillArguments(
                    Translate("Report", "'%1' line %2 is not a row of a report: it nests deeper than a row."),
                    {path, lineNumber});
                return false;
            }
            Json row = Json::parse(line, nullptr, false);
            if (row.is_discarded() || !row.is_object()) {
                error =
                    FillArguments(Translate("Report", "'%1' line %2 is not a row of a report."), {path, lineNumber});
                return false;
            }
            if (const std::string wrong = WrongField(row); !wrong.empty()) {
                error = FillArguments(Translate("Report", "'%1' line %2 is not a row of a report: %3."),
                                      {path, lineNumber, wrong});
                return false;
            }
            // The prefixes keep exact bytes and plain text apart: a file whose real name equals
            // another's base64 text gets a key of its own.
            const std::string key = row.contains("source_base64") ? "b:" + row["source_base64"].get<std::string>()
                                                                  : "s:" + row["source"].get<std::string>();
            const auto [at, fresh] = rowOfSource.emplace(key, rows.size());
            if (fresh) {
                rows.push_back(std::move(row));
            } else {
                // The later row wins but takes the earlier one's place: A, B and then a new A give
                // the new A, then B.
                rows[at->second] = std::move(row);
            }
        }
    }
    for (const Json& row : rows) std::fprintf(out, "%s\n", Dump(row).c_str());
    if (std::fflush(out) != 0) return false;
    // Shares that planned apart may have converted two sources onto one name:
    // the later output replaced the earlier, and the merge says so.
    std::unordered_map<std::string, std::size_t> convertedTo;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        const Json& row = rows[at];
        // Only these two states count as having written an output. Reading the fields by [] on a
        // const row requires that they exist, which WrongField has made sure of.
        if (row["status"] != "converted" && row["status"] != "copied") continue;
        const std::string key = row.contains("destination_base64") ? "b:" + row["destination_base64"].get<std::string>()
                                                                   : "s:" + row["destination"].get<std::string>();
        // The first row of a destination stays in the map, so three sources onto one name give two
        // lines, first with second and first with third.
        const auto [earlier, fresh] = convertedTo.emplace(key, at);
        if (fresh) continue;
        if (!error.empty()) error += "\n";
        error += FillArguments(Translate("Report", "'%1' is the destination of two converted files, '%2' and '%3'."),
                               {row["destination"].get<std::string>(),
                                rows[earlier->second]["source"].get<std::string>(), row["source"].get<std::string>()});
    }
    // The merged rows are already printed by now: false here reports clashes, not a lack of
    // output.
    return error.empty();
}

}  // namespace kestrov
