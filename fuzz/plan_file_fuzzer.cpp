// Any bytes as the plan file of --plan: read with its checks, it must
// neither crash nor take more than the limits allow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/FrozenPlan.h"
#include "fuzz/RowFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrov;
    static const std::string path = fuzz::TemporaryPath("kestrov-fuzz-plan-file-XXXXXX");
    if (path.empty() || !fuzz::WriteWholeFile(path, data, size)) return 0;
    std::string problem;
    const std::optional<FrozenPlan> plan = ReadPlanFile(path, problem);
    if (plan && plan->rows.size() > kMostPlanRows) __builtin_trap();
    if (!plan && problem.empty()) __builtin_trap();
    std::remove(path.c_str());
    return 0;
}
