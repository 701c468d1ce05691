/*
 * Reads the batch options one argument at a time, checks how the plan options combine, and decides
 * which share of a batch a path belongs to. ParseBatchOption fetches values through the caller's
 * callbacks and stores them in BatchOptions. CheckPlanOptions looks at the gathered result, so it
 * belongs after the last argument. ShardOf depends on nothing but its arguments, so separate
 * processes agree on the shares without exchanging anything.
 */
#include "cli/BatchOptions.h"

#include "app/batch/Translation.h"

#include <charconv>

namespace kestrov {

const char* const kBatchUsage = KESTROV_TRANSLATE_NOOP(
    "Usage", R"(      --flat             a folder source's files all go straight into DIR; by default
                         each keeps its folders below the SOURCE folder, below DIR
      --dry-run          print the plan, one line per file: SOURCE -> DESTINATION, with
                         why it is not converted if it is not, or a note (copied, or
                         lossy to lossy: quality is lost); convert nothing
      --report FILE      write one JSON object per file to FILE ("-": standard output)
      --shard K/N        convert only the files of share K of N (K from 0 to N-1)
      --merge-reports REPORT...  combine reports into one on standard output and exit
                         (exit 1 when two converted rows name one destination)
      --plan-out FILE    with --dry-run: also write the whole batch's plan to FILE
      --plan FILE        take the files and their destinations from a plan FILE
                         instead of SOURCE arguments (none may be given, nor -o)
)");

namespace {

// The whole text must be digits that fit 64 bits: "4x", " 4", "+4" and "-4" all fail. value may
// already have changed when this returns false, as "4x" stores 4 first.
bool ParseNumber(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

}  // namespace

// The first broken rule supplies the message; error is left alone when all hold.
bool CheckPlanOptions(const BatchOptions& batch, bool sourcesGiven, bool outputFolderGiven, std::string& error) {
    if (!batch.planOutPath.empty() && !batch.dryRun) {
        error = Translate("Options", "--plan-out writes the plan of a dry run: add --dry-run");
    } else if (!batch.planPath.empty() && sourcesGiven) {
        error = Translate("Options", "--plan takes its files from the plan: no SOURCE may be given with it");
    } else if (!batch.planPath.empty() && outputFolderGiven) {
        error = Translate("Options", "--plan holds the destinations: -o may not be given with it");
    } else {
        return true;
    }
    return false;
}

bool ParseShard(const std::string& text, std::uint64_t& index, std::uint64_t& count) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    // The split is at the first slash, so "1/2/3" fails on "2/3". "3/4" passes and "4/4" does not.
    // A count of 0 is refused because in BatchOptions it means no sharding.
    return ParseNumber(text.substr(0, slash), index) && ParseNumber(text.substr(slash + 1), count) && count > 0 &&
        index < count;
}

std::uint64_t ShardOf(const std::string& relativePath, std::uint64_t count) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : relativePath) {
        // Without the cast, a signed char such as 0xC3 would be sign-extended and flip the upper
        // 56 bits too, and machines with differing char signedness would disagree on the shares.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ull;
    }
    return count == 0 ? 0 : hash % count;
}

// When value() or flag() returns false, the result is kBad and nothing is added to error here, so
// the message is the callback's to give.
OptionMatch ParseBatchOption(const std::string& arg, const std::function<bool(std::string&)>& value,
                             const std::function<bool(bool&)>& flag, BatchOptions& batch, std::string& error) {
    bool ok = true;
    if (arg == "--flat") {
        ok = flag(batch.flat);
    } else if (arg == "--dry-run") {
        ok = flag(batch.dryRun);
    } else if (arg == "--merge-reports") {
        ok = flag(batch.mergeReports);
    } else if (arg == "--report") {
        ok = value(batch.reportPath);
        if (ok && batch.reportPath.empty()) {
            error = FillArguments(Translate("Options", "empty file name for %1"), {"--report"});
            ok = false;
        }
    } else if (arg == "--plan" || arg == "--plan-out") {
        // Both options follow the same steps and differ only in the field they fill; arg puts the
        // right name in the message.
        std::string& path = arg == "--plan" ? batch.planPath : batch.planOutPath;
        ok = value(path);
        if (ok && path.empty()) {
            error = FillArguments(Translate("Options", "empty file name for %1"), {arg});
            ok = false;
        }
    } else if (arg == "--shard") {
        std::string text;
        ok = value(text);
        // ParseShard writes straight into batch, so after kBad the share fields may hold part of
        // the refused text.
        if (ok && !ParseShard(text, batch.shardIndex, batch.shardCount)) {
            error =
                FillArguments(Translate("Options", "invalid share '%1' for --shard (K/N, K from 0 to N-1)"), {text});
            ok = false;
        }
    } else {
        // Neither callback has been called at this point, so no value is used up and the caller
        // can try the argument elsewhere.
        return OptionMatch::kNotMine;
    }
    return ok ? OptionMatch::kTaken : OptionMatch::kBad;
}

}  // namespace kestrov
