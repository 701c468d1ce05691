// libkestrov_av.so's one export: the table of every FFmpeg-backed entry
// point of the manager and the engine, built from their rows.
#include <vector>

#include "acm/AvEntryPoints.h"
#include "acm/AvModule.h"
#include "engine/bindings/AvEntryPoints.h"

namespace kestrov {
// Defined by the stand-ins as well: the module's link fails where a stand-in
// would stand in for a real entry point here.
extern const bool kAvStandInsLinked;
const bool kAvStandInsLinked = false;
namespace acm {
extern const bool kAvStandInsLinked;
const bool kAvStandInsLinked = false;
namespace {
// Each layer's rows in its own namespace, ended by a null row.
const AvEntryPoint kAcmRows[] = {KESTROV_ACM_AV_ENTRY_POINTS(KESTROV_AV_EXPORT){nullptr, nullptr}};
}  // namespace
}  // namespace acm
namespace {
const AvEntryPoint kEngineRows[] = {KESTROV_ENGINE_AV_ENTRY_POINTS(KESTROV_AV_EXPORT){nullptr, nullptr}};

std::vector<AvEntryPoint> AllRows() {
    std::vector<AvEntryPoint> rows;
    for (const AvEntryPoint* layer : {acm::kAcmRows, kEngineRows})
        for (const AvEntryPoint* row = layer; row->name != nullptr; ++row) rows.push_back(*row);
    rows.push_back({nullptr, nullptr});
    return rows;
}
}  // namespace
}  // namespace kestrov

extern "C" __attribute__((visibility("default"))) const kestrov::AvEntryPoint* KestrovAvEntryPoints() {
    static const std::vector<kestrov::AvEntryPoint> rows = kestrov::AllRows();
    return rows.data();
}
