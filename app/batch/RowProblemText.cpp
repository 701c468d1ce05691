/*
 * Turns a row's problem report into the sentence a user reads and the fixed reason a program
 * reads. Both come from one constant table indexed by the problem's code, and a compile-time check
 * ties the table to the enum's order. The sentence is translated first, with its placeholders
 * still in it, and then filled from the report in a single pass from left to right. No state is
 * kept between calls.
 */
#include "app/batch/RowProblemText.h"

#include <iterator>
#include <string_view>

#include "app/batch/Translation.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

// One row of the table. The reason is never translated, while the line is the English text that
// also serves as the key for its translation, so rewording a line here parts it from the
// translations made for the old wording.
struct RowProblemEntry {
    RowProblem problem;
    const char* reason;
    // {source}, {destination}, {folder}, {other}, {extension} (the source's),
    // {count} and {limit} stand for the report's fields; {time} is count (ms) as "m:ss.t";
    // {cause} is ": " and what the system said, where it said something.
    // The names stay as they are in a translation, in the order its sentence wants.
    const char* line;
};

// Reasons need not be unique: a failed and a skipped row share "exists" and "own_source", and both
// protected codes give "protected", so a reason can't be mapped back to one code. The row of kNone
// has no reason and an empty line, and it also answers for codes outside the table. The last row's
// line is the report's other text and nothing else, so it isn't marked for translation.
constexpr RowProblemEntry kRowProblems[] = {
    {RowProblem::kNone, nullptr, ""},
    {RowProblem::kSourcePathTooLong, "source_path_too_long",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Path too long to convert '{source}'.")},
    {RowProblem::kDestinationPathTooLong, "destination_path_too_long",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Path too long to write '{destination}'.")},
    {RowProblem::kNotRegularFile, "not_regular_file",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{source}' is not a regular file.")},
    {RowProblem::kOwnSource, "own_source",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{source}' was not converted: it would replace itself.")},
    {RowProblem::kReplacesOtherSource, "replaces_other_source",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "'{source}' was not converted: it would replace '{other}', which is converted too.")},
    {RowProblem::kSharedDestination, "shared_destination",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{source}' was not converted: '{other}' converts to '{destination}' too.")},
    {RowProblem::kExists, "exists",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{destination}' exists and was not replaced.")},
    {RowProblem::kDestinationIsFolder, "destination_is_folder",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to write to '{destination}': it is a folder.")},
    {RowProblem::kOtherUsersDestination, "other_users_destination",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "'{destination}' was not replaced: it belongs to another user in a shared folder.")},
    {RowProblem::kReadOnly, "read_only",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to write to '{destination}': it is read-only.")},
    {RowProblem::kCannotCreateFile, "cannot_create_file",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to create a file in '{folder}'{cause}.")},
    {RowProblem::kCannotCreateFolder, "cannot_create_folder",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to create the folder '{folder}'{cause}.")},
    {RowProblem::kUnsupported, "unsupported",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "'{extension}' file type is not supported. Error whilst converting '{source}'.")},
    {RowProblem::kCodecUnavailable, "codec_unavailable",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to load CODEC to convert '{source}'.")},
    {RowProblem::kOutputFailed, "output_failed",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Device output error for '{source}'.")},
    {RowProblem::kNoMemory, "no_memory",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Insufficient memory to convert '{source}'.")},
    {RowProblem::kFormatUnsupported, "format_unsupported",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unsupported sample rate or channel count in '{source}'.")},
    {RowProblem::kProtected, "protected",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Protected audio file cannot convert '{source}'.")},
    {RowProblem::kProtectedWma, "protected",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Protected WMA file cannot convert '{destination}'.")},
    {RowProblem::kNoAudio, "no_audio", KESTROV_TRANSLATE_NOOP("RowProblem", "No audio to convert in '{source}'.")},
    {RowProblem::kTooManyTags, "too_many_tags",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{source}' was not converted: it holds more than {count} tags.")},
    {RowProblem::kReadFailed, "read_failed", KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to read from '{source}'.")},
    {RowProblem::kDamagedKept, "damaged",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{source}' is damaged at {time}; what could be read was converted.")},
    {RowProblem::kDamagedHeader, "damaged_header",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "'{source}' is damaged: its header is broken, so none of its audio could be read.")},
    {RowProblem::kChecksumFailed, "checksum_failed",
     KESTROV_TRANSLATE_NOOP(
         "RowProblem",
         "'{source}' does not match its own checksum: its audio may be damaged. It was converted as it reads.")},
    {RowProblem::kWavTooLarge, "too_large",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{destination}' was not written: a WAV file cannot hold more than 4 GB.")},
    {RowProblem::kWriteFailed, "write_failed",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to write to '{destination}'{cause}.")},
    {RowProblem::kNoSpace, "no_space",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unable to write to '{destination}': no space left on the device.")},
    {RowProblem::kTagsNotCopied, "tags_not_copied",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Tags of '{source}' could not be copied.")},
    {RowProblem::kPicturesLeftOut, "pictures_left_out",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "'{source}' holds {count} pictures; {limit} were copied, the front cover first.")},
    {RowProblem::kAppeared, "appeared",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{destination}' was not replaced: it appeared during the conversion.")},
    {RowProblem::kAlbumGainNotWritten, "album_gain_not_written",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Album gain could not be written to '{destination}'.")},
    {RowProblem::kAlbumGainLeftOpen, "album_gain_left_open",
     KESTROV_TRANSLATE_NOOP("RowProblem",
                            "The album '{folder}' was not given its album gain: the run was cancelled "
                            "before all its files were done. The next run writes it.")},
    {RowProblem::kUnexpected, "unexpected",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Unexpected error whilst converting '{source}'.")},
    {RowProblem::kSkippedOwnSource, "own_source",
     KESTROV_TRANSLATE_NOOP("RowProblem", "Skipped '{destination}': it is its own source.")},
    {RowProblem::kSkippedExists, "exists", KESTROV_TRANSLATE_NOOP("RowProblem", "Skipped '{destination}': it exists.")},
    {RowProblem::kSkippedUpToDate, "up_to_date",
     KESTROV_TRANSLATE_NOOP("RowProblem", "'{destination}' is up to date.")},
    {RowProblem::kFolderUnusable, "folder_unusable", "{other}"},
};

// A row for every code, in the enum's order: the code is the index.
constexpr bool EveryCodeInItsPlace() {
    // Stops at the first row whose code differs from its index, which catches swapped rows, a
    // doubled row and one left out in the middle.
    for (std::size_t i = 0; i < std::size(kRowProblems); ++i)
        if (kRowProblems[i].problem != static_cast<RowProblem>(i)) return false;
    // A row missing at the very end passes the loop, since the rows that are there all match; only
    // the count shows it. This relies on kCount being the last value of an enum that counts up
    // from 0 without gaps.
    return std::size(kRowProblems) == static_cast<std::size_t>(RowProblem::kCount);
}
// Without this a new code added to the enum alone would shift the lookup, and users would read
// another problem's text.
static_assert(EveryCodeInItsPlace(), "kRowProblems needs one row per RowProblem, in order");

// The reference is to static data, so the texts reached through it stay valid for the whole run of
// the program.
const RowProblemEntry& EntryOf(RowProblem problem) {
    // The cast to an unsigned type turns a negative code into a huge index, so the one comparison
    // below covers both ends of the range.
    const auto at = static_cast<std::size_t>(problem);
    return at < std::size(kRowProblems) ? kRowProblems[at] : kRowProblems[0];
}

// "1:02:03.4", "9:03.4", "0:09.6": tenths cut, not rounded, so a time is never past the loss.
std::string PlayTime(std::size_t ms) {
    // Each unit is divided from the one below it, every division rounding down. 3723456 ms gives
    // 37234 tenths, 3723 seconds and 62 minutes, which the remainders below turn into "1:02:03.4".
    const std::size_t tenths = ms / 100;
    const std::size_t seconds = tenths / 10;
    const std::size_t minutes = seconds / 60;
    std::string text;
    // Hours appear only from 60 minutes on, and only then are the minutes padded to two digits: 62
    // minutes start as "1:0", to which the next statement adds "2:".
    if (minutes >= 60) text = std::to_string(minutes / 60) + ":" + (minutes % 60 < 10 ? "0" : "");
    text += std::to_string(minutes % 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60) + "." +
        std::to_string(tenths % 10);
    return text;
}

// What a placeholder stands for; false when name is none.
bool FieldText(const RowProblemReport& report, std::string_view name, std::string& text) {
    // The names are matched exactly, case included. The count field serves both {count} and
    // {time}, so what it means, a number of things or milliseconds, depends on the problem's line.
    if (name == "source")
        text = report.source;
    else if (name == "destination")
        text = report.destination;
    else if (name == "folder")
        text = report.folder;
    else if (name == "other")
        text = report.other;
    else if (name == "extension")
        text = PathExtension(report.source);
    else if (name == "count")
        text = std::to_string(report.count);
    else if (name == "limit")
        text = std::to_string(report.limit);
    else if (name == "time")
        text = PlayTime(report.count);
    else if (name == "cause")
        text = report.error == 0 ? std::string() : ": " + SystemErrorInUserLanguage(report.error);
    else
        return false;
    // A known name counts as filled even when its text is empty, as {cause} is for error 0; the
    // sentence then closes up around it.
    return true;
}

}  // namespace

std::string RowProblemLine(const RowProblemReport& report) {
    // The lookup comes before the filling, because the key is the table's line with its
    // placeholders; a line with names already in it would match no translation. The result is held
    // in a variable since the view below points into it.
    const std::string translated = Translate("RowProblem", EntryOf(report.problem).line);
    const std::string_view pattern = translated;
    // One pass, so that a name holding "{...}" stays as it is.
    std::string line;
    std::size_t at = 0;
    while (at < pattern.size()) {
        // In "'{destination}' exists and was not replaced." the brace opens at 1 and closes at 13,
        // so the name is the 11 characters from 2 on, and the search resumes at 14.
        const std::size_t open = pattern.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : pattern.find('}', open);
        std::string field;
        // With no complete placeholder left, or at a name FieldText doesn't know, the rest is
        // taken as it stands and the loop ends. An unknown name in a translation therefore also
        // leaves the placeholders after it unfilled. The test for npos must come first, as the
        // substr needs both positions.
        if (close == std::string_view::npos || !FieldText(report, pattern.substr(open + 1, close - open - 1), field)) {
            line.append(pattern.substr(at));
            break;
        }
        // The text between the last placeholder and this one goes in before the field's value.
        line.append(pattern.substr(at, open - at));
        line += field;
        // Moves on in the pattern, not in the finished line, so inserted text is never searched
        // for braces.
        at = close + 1;
    }
    return line;
}

// Also null for a code outside the table, so a caller has to check before making a string of it.
const char* RowProblemReason(RowProblem problem) {
    return EntryOf(problem).reason;
}

}  // namespace kestrov
