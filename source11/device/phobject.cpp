/*
 * Keeps the link between a device site and the logical object or instance reference mapped onto
 * it, and answers questions about nets, names and settings through that link. A site with an
 * instance reference delegates to the site at the same relative place in the instance's layout,
 * one level per step, until a site without a reference is reached. Separately, three kinds of
 * logical object turn a grid point into the coordinate of a site they could occupy: function units
 * inside the die, I/O blocks and pads just outside its edge.
 */
#include "device/phobject.h"

#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/aobject.h"
#include "device/die.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "foundation/util.h"

namespace tw {

bool PhObject::release(int mode) {
  // Called before the mapping is looked at, so the connections are released even when the site
  // then refuses.
  bool all = PhConn::release(mode);
  return all && mapped_ == nullptr;
}

bool PhObject::computeConfig() { TW_FATAL(); }
void PhObject::writeConfig() { TW_FATAL(); }

void PhObject::map(SObject* object, InstanceRef* ref) {
  mapped_ = object;
  instanceRef_ = ref;
}

bool PhObject::unmap(SObject*, InstanceRef*) {
  mapped_ = nullptr;
  instanceRef_ = nullptr;
  return false;
}

void PhObject::displayName(String& out, int, const char*) { out = describe(); }

bool PhObject::hitTest(const Point&) { TW_FATAL(); }

bool PhObject::clearMapped(SObject*) {
  // Unlike unmap, this leaves the instance reference in place.
  mapped_ = nullptr;
  return true;
}

bool PhObject::setMapped(SObject* object) {
  mapped_ = object;
  return true;
}

LayoutBlock* PhObject::layoutBlock() const { return siteTile()->layoutBlock(); }

// ---- through instance references ---------------------------------------------------------

PhObject* PhObject::siteInInstance() const {
  Layout* inner = instanceRef_ != nullptr ? instanceRef_->layout() : nullptr;
  if (inner == nullptr || inner->topTileObject() == nullptr) return nullptr;
  // Taking the instance's position off this site's coordinate gives the place in the inner
  // layout's own terms.
  CoordPtr relative = constCoord()->relativeTo(instanceRef_->position());
  return inner->topTileObject()->siteAt(*relative);
}

PhObject* PhObject::settingsSite(const PhObject& site) {
  const PhObject* current = &site;
  // If a layout or its top tile is absent, the walk stops early and the answer is a site that
  // still has a reference.
  while (InstanceRef* ref = current->instanceRef()) {
    Layout* inner = ref->layout();
    AObject* tile = inner != nullptr ? inner->topTileObject() : nullptr;
    if (tile == nullptr) break;
    CoordPtr relative = current->constCoord()->relativeTo(ref->position());
    current = tile->siteCreate(*relative);
  }
  return const_cast<PhObject*>(current);
}

Net* PhObject::mappedNet(int pin, bool isInput) const {
  if (mapped_ == nullptr || instanceRef_ != nullptr) return nullptr;
  return isInput ? mapped_->inputNet(pin) : mapped_->outputNet(pin);
}

bool PhObject::resolveMappedNet(Net*& net, int pin, bool isInput) const {
  net = mappedNet(pin, isInput);
  if (net != nullptr || instanceRef_ == nullptr) return true;
  PhObject* inner = siteInInstance();
  Net* innerNet = nullptr;
  // The inner answer is dropped on purpose of the recursion: each level gets a net in its inner
  // layout's terms and translates it one level outward through the instance's ports. Finding no
  // net at all still counts as true.
  if (inner != nullptr) inner->resolveMappedNet(innerNet, pin, isInput);
  if (innerNet == nullptr) return true;
  Instance* instance = instanceRef_->instance();
  net = instance != nullptr ? instance->netOfPort(innerNet) : nullptr;
  if (net != nullptr) return true;
  // The inner net reaches no port of the instance: it is the best answer there is.
  net = innerNet;
  return false;
}

void PhObject::hierarchicalName(String& out, const char* separator) const {
  out = String();
  if (instanceRef_ == nullptr) return;
  out += instanceRef_->instanceName();
  out += separator;
  if (PhObject* inner = siteInInstance()) {
    // A separate string is needed because the recursive call empties its output first.
    String rest;
    inner->hierarchicalName(rest, separator);
    out += rest;
  }
}

// ---- the sites of the logical objects ----------------------------------------------------

namespace {

// The side and position of the I/O site just outside the die at p, trying the columns or
// the rows first; false for a point inside the die, at a corner or farther out.
bool sitePlaceAt(const Point& p, bool columnsFirst, Side& side, int& position) {
  int n = Die::cellsPerSide();
  // Since -1 and n are never along a side, at most one of the two tests can hold, and a corner
  // such as (-1, -1) fails both. With n = 10, (-1, 4) gives LEFT 4 and (4, 10) gives TOP 4.
  auto along = [n](int v) { return v >= 0 && v <= n - 1; };
  for (int pass = 0; pass < 2; ++pass) {
    if ((pass == 0) == columnsFirst) {
      if (along(p.y) && (p.x == -1 || p.x == n)) {
        side = p.x == -1 ? Side::LEFT : Side::RIGHT;
        position = p.y;
        return true;
      }
    } else if (along(p.x) && (p.y == -1 || p.y == n)) {
      side = p.y == -1 ? Side::BOTTOM : Side::TOP;
      position = p.x;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SFu::physicalCoord(const Point& point, PhCoord*& coord) const {
  coord = isOnDie(point) ? new PfuCoord(point) : nullptr;
  return coord != nullptr;
}

bool SIob::physicalCoord(const Point& point, PhCoord*& coord) const {
  Side side;
  int position;
  // Side and position are set only on success, so they must not be read otherwise.
  coord = sitePlaceAt(point, false, side, position) ? new IobCoord(side, position) : nullptr;
  return coord != nullptr;
}

bool SPad::physicalCoord(const Point& point, PhCoord*& coord) const {
  coord = nullptr;
  Side side;
  int position;
  if (!sitePlaceAt(point, true, side, position)) return false;
  // The point names an I/O place; the pad's own side and position come from the die's record there
  // and may be absent.
  const DieIobRecord& r = dieIobRecord(side, position);
  if (r[DieIobRecord::PAD_SIDE] == DieIobRecord::kNone ||
      r[DieIobRecord::PAD_POSITION] == DieIobRecord::kNone)
    return false;
  coord = new PadCoord(Side(r[DieIobRecord::PAD_SIDE]), r[DieIobRecord::PAD_POSITION]);
  return true;
}

}  // namespace tw
