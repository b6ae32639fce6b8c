#include "router/layprert.h"

namespace tw {

void prerouteGlobals(Layout*) {}
void preconnectInputMuxes(Layout*) {}

}  // namespace tw
