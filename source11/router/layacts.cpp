#include "router/layacts.h"

namespace tw {

int routeInstanceConnections(Layout*, int, Instance*) { return 2; }

}  // namespace tw
