// The stand-ins of the manager's FFmpeg-backed entry points, for the
// programs; the module holds the real ones.
#include "acm/AvEntryPoints.h"
#include "acm/AvModule.h"

namespace kestrov::acm {

KESTROV_ACM_AV_ENTRY_POINTS(KESTROV_AV_STAND_IN)

}  // namespace kestrov::acm
