#pragma once
// Pre-routing before the maze search: connections fed by a global line through the fixed
// chain that the device provides for the sink pin and signal, and each cell or IOB input
// pin attached to the one input multiplexer that can drive it. Both make their connections
// through the layout with undo records and report nothing.

namespace tw {

class Layout;

void prerouteGlobals(Layout* layout);
void preconnectInputMuxes(Layout* layout);

}  // namespace tw
