#pragma once
// The routing actions on a layout's connections: route, unroute, check, remove wrong
// partial routes, check and time.
//
// Only the entry of the action on one instance's connections so far: it answers "nothing to
// do" (2) until the actions come.

namespace tw {

class Instance;
class Layout;

// The action of the mode on the connections that reach the instance; the route status.
int routeInstanceConnections(Layout* layout, int mode, Instance* instance);

}  // namespace tw
