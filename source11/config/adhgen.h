#pragma once
// The configuration generator (LayoutBlock::runBitweave, LayoutBlock::generateBitstream) and
// the steps it runs on a layout's device image, in the order the device must receive the
// words: the device configuration register, the wildcard and mask registers, the prologue
// that ties the unused left-side I/O blocks high, the RP-register configuration, the
// configuration of every resource, the identification area and the end-state patch.

#include <cstdint>

#include "foundation/tstring.h"

namespace tw {

class HighTile;
class Layout;
class PhInput;

// "none", "wait state", "parallel state" for the current end state.
const char* endStateName();
// "gclk/16", "gclk/8", "gclk/4", "gclk/2" for the current serial speed.
const char* serialSpeedName();

// Normal mode: every resource of the image not in use. Selection-only mode: everything in
// use except the selected items, the contents of the selected instances and the routes of
// the selected connections, whose words are then the only ones the mask register lets
// through.
void markSelectionResources(HighTile& image, Layout& layout);
// The device configuration word; on the first run with MCS output it goes out 8 bits wide.
void writeDeviceConfigWord(HighTile& image, bool firstRun);
void writeWildcardRegisters(HighTile& image);
void writeMaskRegister(HighTile& image);
// The identification area, then the end-state patch and the closing register.
void writeIdentificationArea(HighTile& image);
// Ties every left-side I/O block whose input no signal drives to GLOBAL_ONE and writes
// those routes first.
void writePrologue(HighTile& image);

// The end state: routes a temporary driver with the right value to the I/O block of the
// state's pin and records the resulting byte as the end-state patch. True when there was
// nothing to do or the patch was recorded.
bool routeEndState(HighTile& image);
// The configuration address of the byte that holds the selection of the routed input 0 or
// 2 of an I/O block; false when it has no driver or is another input.
bool endStatePatchAddress(PhInput* input, bool& done, uint32_t& address);

// The RP-register section: the register values of every column that holds registers, in
// groups of up to the bus width, with the map register choosing the rows and the clock
// multiplexers switched to the global clock meanwhile.
void writeRegisterConfiguration(HighTile& image);

}  // namespace tw
