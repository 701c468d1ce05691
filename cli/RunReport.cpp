/*
 * Writes a batch's report as JSON Lines and merges several reports into one. RunReport::Add turns
 * a row into text through ReportLine and flushes it at once; names pass through IsValidUtf8 and,
 * when they are not valid, Base64, so that no byte of them is lost. MergeReports reads such lines
 * back and uses those exact bytes to tell sources apart. Write errors are remembered in the
 * RunReport, and Close gives the verdict.
 */
#include "cli/RunReport.h"

#include <cmath>
#include <fstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace kestrov {

namespace {

using Json = nlohmann::ordered_json;

// Names as JSON text: U+FFFD for invalid bytes, the exact bytes beside in base64.
void PutName(Json& object, const char* field, const std::string& name) {
    // The raw bytes go in unchecked; Dump swaps invalid ones for U+FFFD when it writes them. The
    // base64 field appears only for such names, and MergeReports relies on it.
    object[field] = name;
    if (!IsValidUtf8(name)) object[std::string(field) + "_base64"] = Base64(name);
}

// An indent of -1 keeps the object on one line, as the format needs. The library's default error
// handler would throw on invalid UTF-8.
std::string Dump(const Json& object) { return object.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

// Strict: besides broken sequences it refuses overlong forms, surrogates and codes above 0x10FFFF.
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
        // The sequence needs more + 1 bytes. A lone 0xC3 at the end has end - p == 1 and more ==
        // 1, so it fails here before p[1] is read.
        if (end - p <= more) return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        // The smallest code for each length catches overlong forms: C0 80 decodes to 0, below the
        // 0x80 that two bytes must reach.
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
        const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
        // Three bytes make 24 bits, read as four 6-bit digits from the top: "Man" is 0x4D616E,
        // digits 19, 22, 5 and 46, so "TWFu".
        for (int shift : {18, 12, 6, 0}) text += digits[v >> shift & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        // One or two bytes are left, padded with zero bits and "=" to four characters: "M" gives
        // "TQ==".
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
    // Rounded to milliseconds: 1.2346 becomes 1235 and then 1.235. Adding 0.5 before the cut
    // rounds correctly only for values that are not negative.
    object["seconds"] = static_cast<double>(static_cast<std::int64_t>(row.seconds * 1000 + 0.5)) / 1000;
    object["bytes_in"] = row.bytesIn;
    object["bytes_out"] = row.bytesOut;
    // Three outcomes: no field when nothing was measured, null for silence, since JSON has no
    // infinity, and otherwise two decimals.
    if (row.loudnessLufs)
        object["loudness_lufs"] = std::isfinite(*row.loudnessLufs) ? Json(std::round(*row.loudnessLufs * 100) / 100)
                                                                     : Json(nullptr);
    return Dump(object);
}

RunReport::RunReport(const std::string& path) : wanted_(!path.empty()) {
    if (path == "-") {
        out_ = stdout;
    } else if (wanted_) {
        // Mode "w" empties an existing report; "e" keeps the descriptor from programs started by
        // this one. Standard output is never marked as owned, so Close leaves it open.
        out_ = std::fopen(path.c_str(), "we");
        ownFile_ = out_ != nullptr;
    }
}

RunReport::~RunReport() { Close(); }

void RunReport::Add(const ReportRow& row) {
    // Covers a run without a report as well as a call after Close.
    if (out_ == nullptr) return;
    const std::string line = ReportLine(row) + "\n";
    // Each row reaches the file as it ends: a report of a killed run holds the rows done.
    if (std::fwrite(line.data(), 1, line.size(), out_) != line.size() || std::fflush(out_) != 0) failed_ = true;
}

bool RunReport::Close() {
    // fclose can be the first to report a failed write, so its result counts too. With out_
    // cleared, a second call, such as the destructor's, only repeats the answer.
    if (out_ != nullptr && ownFile_ && std::fclose(out_) != 0) failed_ = true;
    out_ = nullptr;
    return !failed_;
}

// Nothing is written until all reports have been read, so a bad line leaves out untouched.
bool MergeReports(const std::vector<std::string>& paths, std::FILE* out, std::string& error) {
    std::vector<Json> rows;
    std::unordered_map<std::string, std::size_t> rowOfSource;
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "Unable to read the report '" + path + "'.";
            return false;
        }
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty()) continue;
            Json row = Json::parse(line, nullptr, false);
            if (row.is_discarded() || !row.is_object() || !row.contains("source") || !row["source"].is_string()) {
                error = "'" + path + "' line " + std::to_string(number) + " is not a row of a report.";
                return false;
            }
            // Different invalid names can look alike once their bytes are U+FFFD, so the base64
            // form is the key where there is one. The prefixes keep it from matching a plain name
            // with the same letters.
            const std::string key = row.contains("source_base64") ? "b:" + row["source_base64"].get<std::string>()
                                                                  : "s:" + row["source"].get<std::string>();
            // emplace leaves an existing entry alone. A new source gets rows.size(), the index
            // that push_back is about to fill.
            const auto [at, fresh] = rowOfSource.emplace(key, rows.size());
            if (fresh) {
                rows.push_back(std::move(row));
            } else {
                rows[at->second] = std::move(row);
            }
        }
    }
    for (const Json& row : rows) std::fprintf(out, "%s\n", Dump(row).c_str());
    return std::fflush(out) == 0;
}

}  // namespace kestrov
