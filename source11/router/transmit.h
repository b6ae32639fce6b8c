#pragma once
// Signal transmission through the device's resources during the maze search: whether the
// search may continue through a resource, join the net's existing route there, or stop.
// The per-class rules are the resources' transmit operations (defined in transmit.cpp).

namespace tw {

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

}  // namespace tw
