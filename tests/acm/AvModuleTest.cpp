// The FFmpeg module answers every row of the lists, and a module that is
// missing is looked for again on the next call.
#include <gtest/gtest.h>

#include "acm/AvEntryPoints.h"
#include "acm/AvModule.h"
#include "engine/bindings/AvEntryPoints.h"

namespace kestrov {
namespace {

#define KESTROV_ROW_NAME(Result, Name, Parameters, Arguments, Absent) #Name,
const char* const kRowNames[] = {KESTROV_ACM_AV_ENTRY_POINTS(KESTROV_ROW_NAME)
                                     KESTROV_ENGINE_AV_ENTRY_POINTS(KESTROV_ROW_NAME)};

TEST(AvModule, AnswersEveryRowAndIsLookedForAgainWhenMissing) {
    for (const char* name : kRowNames) EXPECT_NE(FindAvEntryPoint(name), nullptr) << name;
    EXPECT_EQ(FindAvEntryPoint("NoSuchEntryPoint"), nullptr);

    SetAvModuleForTesting("/nonexistent/libkestrov_av.so");
    EXPECT_EQ(FindAvEntryPoint(kRowNames[0]), nullptr);
    SetAvModuleForTesting(kAvModuleName);
    EXPECT_NE(FindAvEntryPoint(kRowNames[0]), nullptr);
}

}  // namespace
}  // namespace kestrov
