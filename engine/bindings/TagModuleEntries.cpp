// libkestrov_tags.so's one export: the table of the tag copy's entry points.
#include "engine/bindings/TagModule.h"
#include "engine/tags/TagCopy.h"

namespace kestrov {
namespace {
const AvEntryPoint kRows[] = {KESTROV_TAG_ENTRY_POINTS(KESTROV_AV_EXPORT){nullptr, nullptr}};
}  // namespace
}  // namespace kestrov

extern "C" __attribute__((visibility("default"))) const kestrov::AvEntryPoint* KestrovTagEntryPoints() {
    return kestrov::kRows;
}
