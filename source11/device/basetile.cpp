// The operations of NewTile that a tile kind must give itself, and those no tile supports:
// each is a fatal report.

#include "device/newtile.h"

#include "device/phcoord.h"
#include "device/phiob.h"
#include "foundation/util.h"

namespace tw {

LowTile* NewTile::asLowTile() { TW_FATAL(); }
void NewTile::setChildByte(int, uint8_t, int, int) { TW_FATAL(); }
uint8_t NewTile::childByte(int, int, int) { TW_FATAL(); }

Point NewTile::pointQuery(Point& p) {
  p = Point(kUndefinedCoord, kUndefinedCoord);
  TW_FATAL();
}

NewTile* NewTile::childAt(int, int) { TW_FATAL(); }
NewTile* NewTile::childCreate(int, int) { TW_FATAL(); }
NewTile* NewTile::takeChild(int, int) { TW_FATAL(); }
NewTile* NewTile::parent() { TW_FATAL(); }
NewTile* NewTile::detachFromParent() { TW_FATAL(); }
PhMux* NewTile::muxCreate(const PhCoord&) { TW_FATAL(); }
PhMux* NewTile::muxAt(const PhCoord&) { TW_FATAL(); }

PhIob* NewTile::pairedIobCreate(const PhCoord& coord) {
  if (!coord.isIob()) TW_FATAL();
  PhIob* iob = static_cast<PhIob*>(siteCreate(coord));
  return iob->hasPartnerIob() ? iob->partnerIob() : nullptr;
}

}  // namespace tw
