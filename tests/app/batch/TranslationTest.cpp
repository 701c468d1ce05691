/*
 * Checks text lookup with an English fallback and the filling of numbered places. UseTranslator
 * installs one function for the whole process, and Translate asks it first, then uses the source
 * text.
 */
#include "app/batch/Translation.h"

#include <cstring>

#include <gtest/gtest.h>

namespace kestrov {
namespace {

// Places are found by number, not by position. With two arguments %3 has no value and stays, as
// does a percent sign without a digit after it.
TEST(Translation, ArgumentsFillInOrderAndLeaveTheRestAsWritten) {
    struct Case {
        const char* text;
        const char* filled;
    };
    const Case cases[] = {
        {"%1 of %2", "3 of 4"},   {"%2 von %1", "4 von 3"},   {"100%% done, %1", "100% done, 3"},
        {"%3 stays", "%3 stays"}, {"ends in %", "ends in %"}, {"%x%1", "%x3"},
    };
    for (const Case& c : cases) EXPECT_EQ(FillArguments(c.text, {"3", "4"}), c.filled) << c.text;
}

// Relies on text arriving empty: an unknown source leaves it so, and false makes Translate use
// English. It leaves %n for Translate to fill.
bool GermanDone(const char* context, const char* source, int count, std::string& text) {
    if (std::strcmp(context, "Test") != 0) return false;
    if (std::strcmp(source, "Done") == 0) text = "Fertig";
    if (std::strcmp(source, "%n file(s)") == 0) text = count == 1 ? "%n Datei" : "%n Dateien";
    return !text.empty();
}

TEST(Translation, TheInstalledTranslatorAnswersAndEnglishFillsItsGaps) {
    EXPECT_EQ(Translate("Test", "Done"), "Done");
    UseTranslator(GermanDone);
    EXPECT_EQ(Translate("Test", "Done"), "Fertig");
    EXPECT_EQ(Translate("Test", "Other"), "Other");
    EXPECT_EQ(Translate("Else", "Done"), "Done");
    EXPECT_EQ(Translate("Test", "%n file(s)", 1), "1 Datei");
    EXPECT_EQ(Translate("Test", "%n file(s)", 12), "12 Dateien");
    // Removes the German function again, so later tests in the process get English.
    UseTranslator(nullptr);
    EXPECT_EQ(Translate("Test", "%n file(s)", 12), "12 file(s)");
    EXPECT_EQ(Translate("Test", "Done"), "Done");
}

}  // namespace
}  // namespace kestrov
