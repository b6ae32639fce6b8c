#pragma once
// The generation of the wiring: a count that every attach and detach of a driver and every
// resource, input or output deleted raises. Values derived from the connections (the
// fan-out loads of the timing models) are kept with the generation they were computed
// under. Making a resource does not raise it: a new resource is undriven and reads as its
// absence did, and computing destination lists makes resources all the time.

#include <cstdint>

namespace tw {

// Never 0; never repeats while the program runs.
uint64_t wiringGeneration();
void noteWiringChange();

// The generation of the resources: raised only when a resource, input or output is
// deleted. A value kept by their addresses (a multiplexer input's list of sources) holds
// while it stays the same. Never 0; never repeats while the program runs.
uint64_t resourceGeneration();
void noteResourceDeleted();

}  // namespace tw
