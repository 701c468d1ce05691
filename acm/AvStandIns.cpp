// The stand-ins of the manager's FFmpeg-backed entry points, for the
// programs; the module holds the real ones.
#include "acm/AvEntryPoints.h"
#include "acm/AvModule.h"

namespace kestrov::acm {

KESTROV_ACM_AV_ENTRY_POINTS(KESTROV_AV_STAND_IN)

// The module defines this too: a stand-in that slipped into the module,
// where it would call itself, fails the module's link instead.
extern const bool kAvStandInsLinked;
const bool kAvStandInsLinked = true;

}  // namespace kestrov::acm
