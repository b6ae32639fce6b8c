#include "router/layapr.h"

namespace tw {

bool isLayoutRouted(Layout*) { return false; }
int placeAndRouteLayout(Layout*) { return 2; }
void resetAprState() {}

}  // namespace tw
