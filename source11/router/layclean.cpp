#include "router/layclean.h"

namespace tw {

void cleanUpLayoutRouting(Layout*) {}
bool forceUnrouteLayout(Layout*) { return true; }
bool forceUnrouteSinkList(Layout*, const PtrList&) { return true; }
bool checkMagicRouting(Layout*) { return true; }

}  // namespace tw
