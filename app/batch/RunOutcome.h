// The end of a conversion run, told once for every front end: whether it was
// cancelled, ended with problems or converted everything, the words that say
// so and kestrov-convert's exit status.
#pragma once

#include <string>
#include <vector>

#include "app/batch/Translation.h"

namespace kestrov {

// The English texts; Translate("RunOutcome", text) gives them in the user's language.
inline constexpr char kRunCancelledText[] = KESTROV_TRANSLATE_NOOP("RunOutcome", "Conversion was cancelled.");
inline constexpr char kAllConvertedText[] = KESTROV_TRANSLATE_NOOP("RunOutcome", "All files have now been converted.");
// The heading above the problem lines.
inline constexpr char kProblemsHeadingText[] = KESTROV_TRANSLATE_NOOP(
    "RunOutcome", "All files have now been converted, however the following problems were encountered:");

// How the files of a run ended. A run that did not convert every file ends
// with these counts instead of the all-converted text.
struct RunCounts {
    int converted = 0;
    int copied = 0;    // already in the target's format: copied, not converted
    int upToDate = 0;  // a destination kept because it is newer than its source
    int skipped = 0;   // a destination kept because it exists, or a file that is its own source
    int failed = 0;

    bool AllConverted() const { return copied == 0 && upToDate == 0 && skipped == 0 && failed == 0; }
};

// "3 converted, 40 skipped, 1 failed.": converted always, the others when
// not 0; with problems the sentence leads into their lines instead. In the
// user's language.
std::string RunCountsText(const RunCounts& counts, bool problems);

class RunOutcome {
public:
    enum class End { kCancelled, kProblems, kAllConverted };

    // A cancelled run is cancelled whatever problems it met before.
    RunOutcome(bool cancelled, std::vector<std::string> problems)
        : end_(cancelled              ? End::kCancelled
                   : problems.empty() ? End::kAllConverted
                                      : End::kProblems),
          problems_(std::move(problems)) {}

    End Ending() const { return end_; }
    // The problem lines in the order they came.
    const std::vector<std::string>& Problems() const { return problems_; }
    // What the user is told: one of the three texts above, in the user's language.
    std::string Text() const;
    // kestrov-convert's exit status: 130 (as after SIGINT) when cancelled, 1
    // with problems, 0 when everything converted.
    int ExitStatus() const;

private:
    End end_;
    std::vector<std::string> problems_;
};

}  // namespace kestrov
