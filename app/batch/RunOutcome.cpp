#include "app/batch/RunOutcome.h"

namespace kestrov {

std::string RunCountsText(const RunCounts& counts, bool problems) {
    std::string line = std::to_string(counts.converted) + " converted";
    auto add = [&line](int count, const char* what) {
        if (count > 0) line += ", " + std::to_string(count) + " " + what;
    };
    add(counts.copied, "copied");
    add(counts.upToDate, "up to date");
    add(counts.skipped, "skipped");
    add(counts.failed, "failed");
    return line + (problems ? "; the following problems were encountered:" : ".");
}

const char* RunOutcome::Text() const {
    switch (end_) {
    case End::kCancelled: return kRunCancelledText;
    case End::kProblems: return kProblemsHeadingText;
    case End::kAllConverted: break;
    }
    return kAllConvertedText;
}

int RunOutcome::ExitStatus() const {
    switch (end_) {
    case End::kCancelled: return 130;
    case End::kProblems: return 1;
    case End::kAllConverted: break;
    }
    return 0;
}

}  // namespace kestrov
