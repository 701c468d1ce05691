// The stand-ins of the engine's FFmpeg-backed entry points, for the
// programs; the module holds the real ones.
#include "acm/AvModule.h"
#include "engine/bindings/AvEntryPoints.h"

namespace kestrov {

KESTROV_ENGINE_AV_ENTRY_POINTS(KESTROV_AV_STAND_IN)

// As acm's: the module defines this too.
extern const bool kAvStandInsLinked;
const bool kAvStandInsLinked = true;

}  // namespace kestrov
