#include "app/batch/RunOutcome.h"

namespace kestrov {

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
