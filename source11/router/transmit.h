#pragma once
// Signal transmission through the device's resources during the maze search: whether the
// search may continue through a resource, join the net's existing route there, or stop.
// The per-class rules are the resources' transmit operations (defined in transmit.cpp).

namespace tw {

class Layout;
class Net;
class PhMux;
class PhInput;
class PhOutput;

// The first step of every multiplexer rule when the multiplexer's output already drives
// something: joins that route when it carries the connection's net (or no net); 0 when
// the route was committed through it, else 3.
int joinExistingRoute(PhMux* mux, PhOutput* output, PhInput* target, Net* net, bool& expand);
// Whether the search may enter a cell input from the output: any input but X2 and X3; those
// only when a connection of the layout runs from the output's real driver to that input.
bool isUsableCellInput(PhOutput* output, PhInput* input);

// The routing options of the layout whose maze search is under way, for the rules to read
// without asking each resource for its layout: every resource the search offers belongs to
// that layout's tile tree. Outside a search the rules ask the resource.
class TransmitScope {
public:
  explicit TransmitScope(Layout* layout);
  ~TransmitScope();
  TransmitScope(const TransmitScope&) = delete;
  TransmitScope& operator=(const TransmitScope&) = delete;
};
// No search under way and no clock or clear column's loads kept. For tests (progstat,
// through resetRouteQueue).
void resetTransmitScope();

}  // namespace tw
