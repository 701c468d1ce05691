#include "app/batch/RowProblemText.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace kestrov {
namespace {

// Every code has a line with nothing left to fill in, and a reason a program
// can match on; two codes share a reason only where they differ in wording.
TEST(RowProblemText, EveryCodeHasAFilledLineAndAReasonWord) {
    RowProblemReport report(RowProblem::kNone, "/in/a.wav", "/out/a.flac");
    report.folder = "/out/";
    report.other = "/in/b.wav";
    report.count = 3;
    report.limit = 2;
    std::set<std::string> reasons;
    for (int code = 1; code < static_cast<int>(RowProblem::kCount); ++code) {
        SCOPED_TRACE(code);
        report.problem = static_cast<RowProblem>(code);
        const std::string line = RowProblemLine(report);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(line.find('{'), std::string::npos) << line;
        const std::string reason = RowProblemReason(report.problem);
        EXPECT_FALSE(reason.empty());
        for (const char c : reason) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_') << reason;
        reasons.insert(reason);
    }
    EXPECT_EQ(RowProblemReason(RowProblem::kNone), nullptr);
    // Only the codes that differ in wording share a reason (kProtectedWma,
    // kSkippedOwnSource and kSkippedExists); kNoSpace differs from
    // kWriteFailed in its reason only.
    EXPECT_EQ(reasons.size(), static_cast<std::size_t>(RowProblem::kCount) - 1 - 3);
}

// Names go in once, as they are: a name that holds a field's braces, or a
// dollar or a percent sign, is never read as a field.
TEST(RowProblemText, NamesAreNeverFilledInAgain) {
    RowProblemReport report(RowProblem::kSharedDestination, "/in/{destination} 100%.wav", "/out/$1 {other}.flac");
    report.other = "/in/{source}.mp3";
    EXPECT_EQ(RowProblemLine(report),
              "'/in/{destination} 100%.wav' was not converted: '/in/{source}.mp3' converts to "
              "'/out/$1 {other}.flac' too.");
    RowProblemReport pictures(RowProblem::kPicturesLeftOut, "/in/a.mp3", "/out/a.flac");
    pictures.count = 3000;
    pictures.limit = 64;
    EXPECT_EQ(RowProblemLine(pictures), "'/in/a.mp3' holds 3000 pictures; 64 were copied, the front cover first.");
    EXPECT_EQ(RowProblemLine(RowProblemReport(RowProblem::kUnsupported, "/in/notes.xyz", "")),
              "'.xyz' file type is not supported. Error whilst converting '/in/notes.xyz'.");
}

}  // namespace
}  // namespace kestrov
