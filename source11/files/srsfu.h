#pragma once
// Pin names of the function-unit records: the FUNUNIT record of the block file and the
// connection records of layouts name a unit's inputs X1, X2, X3, CLK and CLR (pins 0-4).

#include <iosfwd>

namespace tw {

// Writes the name of input pin 0-4; nothing for a pin outside that range.
void writeFunctionUnitPinName(std::ostream& out, int pin);
// Reads a name token, upper-cased, and sets `pin` to the index of the pin it names. False,
// the pin untouched, when no name token can be read or the name is none of the five.
bool readFunctionUnitPinName(std::istream& in, int& pin);

}  // namespace tw
