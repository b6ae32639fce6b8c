#pragma once
// The phase-aware path search: reroutes a routed connection so that the signal arrives
// with the required inversion parity.
//
// Only the entry so far: it finds no path.

namespace tw {

class PhInput;
class PhOutput;

// Reroutes the sink from the source with an even number of inverting hops, recorded for
// undo when asked; true when it did.
bool routeWithPhase(PhOutput* source, PhInput* sink, bool record);

}  // namespace tw
