/*
 * Defaults for tiles that override neither: deleting is fatal, drawing does nothing.
 */
#include "device/aobject.h"

#include "foundation/util.h"

namespace tw {

AObject::~AObject() = default;

bool AObject::deleteObjectAt(const PhCoord&) { TW_FATAL(); }

void AObject::draw(DrawManager&) {}

}  // namespace tw
