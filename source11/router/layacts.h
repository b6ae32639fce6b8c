#pragma once
// The routing actions on a layout's connections: route, unroute, check, remove wrong
// partial routes, check and time.
//
// Only the action on one instance's connections so far, which finds nothing to route until
// the router collects connections; the actions come with the router.

namespace tw {

class Instance;
class Layout;

// The action of the mode on the connections that reach the instance; the route status.
int routeInstanceConnections(Layout* layout, int mode, Instance* instance);

}  // namespace tw
