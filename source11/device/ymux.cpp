/*
 * Makes the inherited coordinate and configuration operations fatal, since this multiplexer has
 * neither.
 */
#include "device/ymux.h"

#include "foundation/util.h"

namespace tw {

PhCoord* PhYMux::coord() { TW_FATAL(); }
const PhCoord* PhYMux::constCoord() const { TW_FATAL(); }
bool PhYMux::computeConfig() { TW_FATAL(); }
void PhYMux::writeConfig() { TW_FATAL(); }

}  // namespace tw
