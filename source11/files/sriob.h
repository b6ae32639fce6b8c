#pragma once
// Pin names of the IOB records: the IOB record of the block file and the connection records
// of layouts name an IOB's inputs ENTOPADA, DTOPADA, DFORPADB (pins 0-2) and its outputs
// DELDATA, DATA, DTOPADB, ENTOPADB (pins 0-3).

#include <iosfwd>

namespace tw {

// Write the name of an input pin 0-2, or an output pin 0-3; nothing for another index.
void writeIobInputPinName(std::ostream& out, int pin);
void writeIobOutputPinName(std::ostream& out, int pin);

}  // namespace tw
