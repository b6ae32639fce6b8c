#include "router/phsearch.h"

namespace tw {

bool routeWithPhase(PhOutput*, PhInput*, bool) { return false; }

}  // namespace tw
