/*
 * Puts the end of a run into words and an exit status. The counts become one translated sentence,
 * while the text and status both follow from the ending fixed at construction.
 */
#include "app/batch/RunOutcome.h"

namespace kestrov {

namespace {

// Each count with its own plural forms.
constexpr char kConvertedCount[] = KESTROV_TRANSLATE_N_NOOP("RunOutcome", "%n converted");
constexpr char kCopiedCount[] = KESTROV_TRANSLATE_N_NOOP("RunOutcome", "%n copied");
constexpr char kUpToDateCount[] = KESTROV_TRANSLATE_N_NOOP("RunOutcome", "%n up to date");
constexpr char kSkippedCount[] = KESTROV_TRANSLATE_N_NOOP("RunOutcome", "%n skipped");
constexpr char kFailedCount[] = KESTROV_TRANSLATE_N_NOOP("RunOutcome", "%n failed");

}  // namespace

std::string RunCountsText(const RunCounts& counts, bool problems) {
    // Added outside the helper, so a run that converted nothing still begins with "0 converted".
    std::string line = Translate("RunOutcome", kConvertedCount, counts.converted);
    auto add = [&line](int count, const char* what) {
        // The count is passed to the lookup as well, so that a translation can choose its plural
        // form.
        if (count > 0) line += ", " + Translate("RunOutcome", what, count);
    };
    add(counts.copied, kCopiedCount);
    add(counts.upToDate, kUpToDateCount);
    add(counts.skipped, kSkippedCount);
    add(counts.failed, kFailedCount);
    // The joined counts go in as one argument, leaving the sentence's punctuation to the
    // translation.
    return FillArguments(problems ? Translate("RunOutcome", "%1; the following problems were encountered:")
                                  : Translate("RunOutcome", "%1."),
                         {line});
}

std::string RunOutcome::Text() const {
    switch (end_) {
    case End::kCancelled: return Translate("RunOutcome", kRunCancelledText);
    case End::kProblems: return Translate("RunOutcome", kProblemsHeadingText);
    case End::kAllConverted: break;
    }
    return Translate("RunOutcome", kAllConvertedText);
}

int RunOutcome::ExitStatus() const {
    switch (end_) {
    // A cancelled run gives 130 even if problems came first.
    case End::kCancelled: return 130;
    case End::kProblems: return 1;
    case End::kAllConverted: break;
    }
    return 0;
}

}  // namespace kestrov
