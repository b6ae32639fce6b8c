#include "router/layclean.h"

namespace tw {

void cleanUpLayoutRouting(Layout*) {}

bool forceUnrouteLayout(Layout*) { return true; }

bool forceUnrouteSinkList(Layout*, PtrList&) { return true; }

}  // namespace tw
