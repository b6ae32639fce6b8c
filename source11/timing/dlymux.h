#pragma once
// The shared steps of the multiplexers' delay models (dlymux.cpp), which the models'
// parameter names are built from.

#include <cstdint>
#include <string>

#include "foundation/directn.h"

namespace tw {

class PhConn;

// The code with which the multiplexer selects the driver of its input 0; an undriven near
// or far multiplexer answers its partner's (at the same point and direction, when it
// exists); otherwise 0. A driver the multiplexer cannot select gives 255.
uint8_t muxSelectCode(PhConn& mux);

// The direction letter, preceded by "E" (SOUTH) or "N" (NORTH, EAST, WEST) when the code
// reads 1; a WEST code has its bits 0 and 1 swapped first. A code of 1 with another
// direction is a fatal report.
std::string directionPrefix(uint8_t code, Direction d);

}  // namespace tw
