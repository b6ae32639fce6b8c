#include "router/phsearch.h"

namespace tw {

int findPath(HighTile*, PhOutput*, PhInput*, uint8_t, bool) { return 3; }
bool phaseAwareRoute(HighTile*, PhOutput*, PhInput*, bool, uint8_t) { return false; }
bool routeWithPhase(PhOutput*, PhInput*, bool) { return false; }
void resetPathSearch() {}
PathSearchStats lastPathSearchStats() { return {}; }

}  // namespace tw
