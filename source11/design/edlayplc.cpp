// The operations that change where things sit in a layout: instance references at
// positions, logical objects on sites, the global-net blocks on their lines, and the
// drivers of physical inputs. Each keeps the unplaced counts, the placement table and the
// instantiation of the sub-layouts consistent, and records its change for undo when asked.

#include "design/block.h"
#include "design/phlay.h"
#include "design/sglobal.h"
#include "design/undo.h"
#include "device/hightile.h"
#include "device/phglob.h"
#include "device/phiob.h"
#include "device/phobject.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Whether the kind of site suits the kind of object.
bool siteSuits(const SObject* object, const PhCoord& coord) {
  if (coord.isPfu()) return object->isSFu();
  if (coord.isIob()) return object->isSIob();
  if (coord.isPad()) return object->isSPad();
  return false;
}

}  // namespace

// An edit of a layout whose contents are copied into other layouts (any instantiation but
// its own preparation) tears the instantiations of the layouts above it down first, so that
// none of them keeps a copy of the old state.
void Layout::beginEdit() {
  if (instantiationCount_ > (prepared_ ? 1 : 0)) uninstantiateParents();
}

// ---- records ---------------------------------------------------------------------------------

// Without a recorder (a program that runs no commands) there is nothing to undo into.
void Layout::recordObject(SObject* object, const PhCoord& coord, bool placed) {
  if (UndoRecorder* recorder = undoRecorder())
    recorder->appendUndoRecord(new UndoPlaceRecord(this, object, coord, placed));
}

void Layout::recordInstance(InstanceRef* reference, bool placed) {
  if (UndoRecorder* recorder = undoRecorder())
    recorder->appendUndoRecord(new UndoPlaceRecord(this, reference, placed));
}

void Layout::recordConnection(PhInput* input, PhOutput* driver, bool placed) {
  if (UndoRecorder* recorder = undoRecorder())
    recorder->appendUndoRecord(new UndoPlaceRecord(this, input, driver, placed));
}

// ---- instances ---------------------------------------------------------------------------

bool Layout::placeInstance(InstanceRef* reference, const Point& position, bool record) {
  beginEdit();
  // A move is an unplacement and a placement; replaying a command records neither.
  if (reference->isPlaced()) unplaceInstance(reference, record);
  adjustUnplaced(-1);
  reference->setPosition(position);
  int status = 0;
  if (instantiationCount_ > 0) status = instantiateInstance(reference);
  markModified();
  if (status >= 2) return false;
  if (record) recordInstance(reference, true);
  return true;
}

bool Layout::unplaceInstance(InstanceRef* reference, bool record) {
  beginEdit();
  if (!reference->isPlaced()) return true;
  if (record) recordInstance(reference, false);
  if (instantiationCount_ > 0) uninstantiateInstance(reference);
  reference->clearPosition();
  adjustUnplaced(1);
  markModified();
  return true;
}

// ---- logical objects ---------------------------------------------------------------------

bool Layout::placeObject(SObject* object, const PhCoord& coord, bool record) {
  beginEdit();
  if (isPlaced(object)) return false;
  if (!canPlaceObject(object, coord)) return false;
  PhObject* site = topTile_->siteCreate(coord);
  setPlacement(object, site);
  site->setMapped(object);
  adjustUnplaced(-1);
  markModified();
  if (record) recordObject(object, coord, true);
  return true;
}

bool Layout::unplaceObject(SObject* object, bool record) {
  beginEdit();
  PhObject* site = nullptr;
  if (!findPlacement(object, site) || object->isGlobalBlock()) return true;
  setPlacement(object, nullptr);
  adjustUnplaced(1);
  markModified();
  if (record) recordObject(object, *site->constCoord(), false);
  return true;
}

bool Layout::canPlaceObject(SObject* object, const PhCoord& coord) {
  const String context = describe();
  auto refuse = [&](int id, const SObject* occupant) {
    reportMessage(Severity::Error, MessageModule::Place, context, id, object->describe(),
                  coord.text(), occupant != nullptr ? occupant->describe() : String());
    return false;
  };
  if (!coord.isPfu() && !coord.isIob() && !coord.isPad()) fatalError("edlayplc", 504);
  if (!topTile_->isValidCoord(coord)) return refuse(kMsgPlaceOutOfRange, nullptr);
  if (!siteSuits(object, coord)) return refuse(kMsgSiteOfAnotherKind, nullptr);
  SObject* occupant = nullptr;

  PhObject* site = topTile_->siteCreate(coord);
  if (coord.isPad()) {
    if (!hasPadIob(*site)) return refuse(kMsgNoPadHere, nullptr);
    if (site->mappedObject(occupant) && occupant != object) return refuse(kMsgSiteInUse, occupant);
    return occupant == nullptr;
  }

  if (site->mappedObject(occupant)) {
    if (coord.isPfu() || occupant != object) return refuse(kMsgSiteInUse, occupant);
    return false;
  }
  if (coord.isPfu()) return true;

  // An IOB goes next to the pad it serves once that pad is placed.
  bool paired = false;
  auto padAllows = [&](const NetSource* endpoint) {
    SObject* other = endpoint->sobject();
    PhObject* padSite = nullptr;
    if (other == nullptr || !findPlacement(other, padSite) || !padSite->constCoord()->isPad())
      return false;
    paired = true;
    return hasPadIob(*padSite) && padIob(*padSite)->constCoord()->equals(coord);
  };
  for (int pin = 0; pin < object->inputCount(); ++pin) {
    Net* net = object->inputNet(pin);
    if (net == nullptr || net->source() == nullptr || net->source()->kind() != kPinEndpoint)
      continue;
    if (padAllows(net->source())) return true;
  }
  for (int pin = 0; pin < object->outputCount(); ++pin) {
    Net* net = object->outputNet(pin);
    if (net == nullptr) continue;
    TypedListIterator<NetSink> sinks = net->sinkIterator();
    for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next())
      if (sink->kind() == kPinEndpoint && padAllows(sink)) return true;
  }
  if (paired) return refuse(kMsgIobPadPlacedElsewhere, nullptr);
  return true;
}

void Layout::placeGlobalBlocks() {
  TypedListIterator<GlobalBlock> it = globalBlockIterator();
  for (GlobalBlock* global = it.first(); global != nullptr; global = it.next()) {
    // Only the signals that have a line can be placed on one.
    if (isPlaced(global) || !GlobalSignal(global->signal()).isSignal()) continue;
    PhObject* site = topTile_->siteCreate(GlobalCoord(GlobalSignal(global->signal())));
    site->setMapped(global);
    setPlacement(global, site);
  }
}

// ---- drivers -----------------------------------------------------------------------------

void Layout::attachDriver(PhInput* input, PhOutput* driver, bool record) {
  beginEdit();
  input->attachDriver(driver);
  markModified();
  if (record) recordConnection(input, driver, true);
}

void Layout::detachDriver(PhInput* input, PhOutput* driver, bool record) {
  beginEdit();
  input->detachDriver();
  markModified();
  if (record) recordConnection(input, driver, false);
}

}  // namespace tw
