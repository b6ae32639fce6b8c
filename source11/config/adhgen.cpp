// The emission of configuration words: every resource of a layout's device image passes
// its words through the top tile's writeConfigWord, which writes each word once.

#include "config/confset.h"
#include "design/block.h"
#include "device/hightile.h"

namespace tw {

// A word already written is dropped unless rewriting is allowed; a zero word is written
// only where the device needs it (control and register addresses, and the addresses that
// are always written).
void HighTile::writeConfigWord(uint32_t address, uint32_t data) {
  if (!rewriteAllowed() && wasAddressWritten(address)) return;
  if (data == 0 && !isControlAddress(address) && !isCellRegisterAddress(address) &&
      !isAlwaysWrittenAddress(address))
    return;
  emitConfigWord(address, data);
  if (!rewriteAllowed()) markAddressWritten(address, true);
}

// The generator itself is not built yet: nothing can be generated.
bool LayoutBlock::generateBitstream(Layout*) { return false; }

}  // namespace tw
