// Placer groups and the IO ordering of data-path blocks.

#include "placer/pioorder.h"

#include <algorithm>
#include <vector>

#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pioslots.h"
#include "placer/pmodel.h"
#include "placer/poptimal.h"
#include "placer/pterminl.h"
#include "placer/pwiring.h"

namespace tw {

// ---- groups ---------------------------------------------------------------------------------

PlacementGroup::~PlacementGroup() {
  // A member may have been given to another group since; only links that still point here are
  // cleared. The members are read, so groups have to be deleted while their items are alive.
  for (int i = 0; i < members.count(); ++i)
    if (member(i)->group == this) member(i)->group = nullptr;
  delete externalNets;
}

void PlacementGroup::createExternalNets(int capacity) {
  delete externalNets;
  externalNets = new PtrArray(capacity);
}

// An IO terminal has no core item, so a net that reaches an IO item is never internal, even when
// all its core terminals lie in the group.
bool PlacementGroup::isInternalNet(const PlacementNet* net) const {
  for (int i = 0; i < net->memberCount(); ++i) {
    Placeable* core = net->member(i)->coreItem();
    if (core == nullptr || core->group != this) return false;
  }
  return true;
}

// Has to run before addItemGroup, which appends to this array without testing for null.
void createGroupArray(PlacementModel& model) {
  deleteGroups(model);
  model.groups = new PtrArray(model.items.count());
}

PlacementGroup* addItemGroup(PlacementModel& model, Placeable* item) {
  PlacementGroup* group = new PlacementGroup(1);
  group->addMember(item);
  group->fixed = item->fixed != 0;
  item->group = group;
  model.groups->add(group);
  return group;
}

void deleteGroups(PlacementModel& model) {
  if (model.groups != nullptr) {
    for (Thing* g : *model.groups) delete g;
    delete model.groups;
    model.groups = nullptr;
  }
  // Catches links that no group destructor cleared, for example of an item whose group is not in
  // the array.
  for (int i = 0; i < model.items.count(); ++i) model.item(i)->group = nullptr;
}

void buildGroupNets(PlacementModel& model) {
  if (model.groups == nullptr) return;
  for (Thing* g : *model.groups) {
    PlacementGroup* group = static_cast<PlacementGroup*>(g);
    if (group->fixed) continue;
    auto external = [&](PlacementNet* net) { return !net->isGlobal() && !group->isInternalNet(net); };
    // The first pass finds a capacity, the second fills the array. The count is an upper bound: an
    // external net used by two members is counted twice but stored once by addUnique.
    int count = 0;
    for (int m = 0; m < group->memberCount(); ++m) {
      const PtrArray* users = group->member(m)->users;
      if (users == nullptr) continue;
      for (Thing* n : *users)
        if (external(static_cast<PlacementNet*>(n))) ++count;
    }
    group->createExternalNets(count);
    for (int m = 0; m < group->memberCount(); ++m) {
      const PtrArray* users = group->member(m)->users;
      if (users == nullptr) continue;
      for (Thing* n : *users)
        if (external(static_cast<PlacementNet*>(n))) group->externalNets->addUnique(n);
    }
  }
}

// ---- IO ordering ----------------------------------------------------------------------------

bool endsWithDigit(const String& text) {
  const char* s = text.c_str();
  const std::size_t n = text.length();
  return n > 0 && s[n - 1] >= '0' && s[n - 1] <= '9';
}

bool ioOrderingApplies(const PlacementModel& model) {
  // Groups are compared with items by number: as many groups as items stands for one item per
  // group, so a single merged pair already rules the ordering out.
  return model.boundaryNetsOnly && model.groups != nullptr &&
         model.groups->count() >= model.items.count() && model.countFixedItems() == 0 &&
         model.countFixedIoItems() == 0;
}

bool orderIoQuietly(PlacerRun& run, bool quiet) {
  bool ok = orderIo(*run.model);
  if (!ok && !quiet)
    reportMessage(Severity::Error, MessageModule::Place, run.blockText(), kMsgCannotPlaceAllIo);
  return ok;
}

namespace {

int oppositeSide(int side) {
  switch (side) {
    case Side::BOTTOM: return Side::TOP;
    case Side::TOP: return Side::BOTTOM;
    case Side::LEFT: return Side::RIGHT;
    case Side::RIGHT: return Side::LEFT;
    default: fatalError("pioorder", 139);
  }
}

// Lays items[first..last] out along the side from its slot `start`, in the direction of
// rising x or y, skipping slots that cannot take them. `wanted` says which items are taken.
template <class Wanted>
bool walkSide(PlacementModel& model, int side, int start, int first, int last, Wanted wanted) {
  const int n = model.ioSlotCount;
  // Slot numbers run up the left side, along the top to the right, down the right side and back
  // along the bottom to the left. Rising x or y therefore means falling slot numbers on the bottom
  // and right sides.
  const bool falling = side == Side::BOTTOM || side == Side::RIGHT;
  const int step = falling ? -1 : 1;
  const int wrap = falling ? n - 1 : 0;
  int s = start;
  for (int i = first; i <= last; ++i) {
    IoPosition* item = ioItemAt(model, i);
    if (!wanted(item)) continue;
    // The step taken after the last item may leave s at -1 or n. canAssign refuses both, and the
    // next step wraps to the other end of the table. Coming back to start means the whole ring was
    // tried, so the walk fails; items already laid out keep their places.
    while (!canAssign(model, item, s)) {
      s += step;
      if (s < 0 || s >= n) s = wrap;
      if (s == start) return false;
    }
    if (item->isIob()) {
      assignSlot(model, item, s);
    } else {
      // A port takes just the point of the slot and makes no entry in ioSlots; the step below is
      // what keeps the next item off it.
      const ShortPoint& p = model.slotPoints[s];
      placeIoAtPoint(model, item, Point(p.x, p.y));
    }
    s += step;
  }
  return true;
}

}  // namespace

bool orderIo(PlacementModel& model) {
  // This first assignment is a trial. Its only use is to show on which sides inputs and outputs
  // gather; it is undone before the ordered layout begins.
  if (!assignIoSlots(model)) return false;

  int inputs[4] = {0, 0, 0, 0};
  int outputs[4] = {0, 0, 0, 0};
  for (int i = 0; i < model.ioItems.count(); ++i) {
    IoPosition* item = ioItemAt(model, i);
    Side side;
    int index;
    if (!sideOfPoint(model, item->position(), side, index)) fatalError("pioorder", 107);
    inputs[side] += item->input;
    outputs[side] += item->output;
  }
  int inSide = Side::LEFT;
  int outSide = Side::RIGHT;
  for (int s = 0; s < 4; ++s) {
    // The strict comparison keeps LEFT for inputs and RIGHT for outputs on a tie. If 5 inputs and
    // 4 outputs gather at the top, with fewer of each elsewhere, both pick TOP, and the outputs
    // are then moved to BOTTOM.
    if (inputs[s] > inputs[inSide]) inSide = s;
    if (outputs[s] > outputs[outSide]) outSide = s;
  }
  if (inSide == outSide) outSide = oppositeSide(outSide);

  // Index 0 is the low end of a side, from which walkSide proceeds towards rising x or y. With
  // fewer slots than ring points that point may have no slot, and the ordering gives up.
  const int inStart = slotIndexOf(model, slotPoint(model, inSide, 0));
  const int outStart = slotIndexOf(model, slotPoint(model, outSide, 0));
  if (inStart < 0 || outStart < 0) return false;

  // Inputs to the front, in their order.
  PtrArray& io = model.ioItems;
  int inputCount = 0;
  for (int i = 0; i < io.count(); ++i) {
    // An item that is both input and output counts as an input here, so it is laid out with the
    // inputs and not again with the rest.
    if (!ioItemAt(model, i)->input) continue;
    for (int j = i; j > inputCount; --j) io.swap(j, j - 1);
    ++inputCount;
  }
  // The trial slots must be freed before the walks, or canAssign would find them occupied.
  unassignAllIo(model);

  sortByName<Position>(io, 0, inputCount - 1);
  // An input qualifies when its name ends in a digit and it has no net, or one net with a single
  // sink. The others are skipped by the walk and stay unplaced without making orderIo fail.
  auto singleLoadInput = [](IoPosition* item) {
    if (!endsWithDigit(item->name())) return false;
    const int users = item->users != nullptr ? item->users->count() : 0;
    if (users >= 2) return false;
    return users == 0 || item->users->item<PlacementNet>(0)->sinkCount() == 1;
  };
  if (!walkSide(model, inSide, inStart, 0, inputCount - 1, singleLoadInput)) return false;

  sortByName<Position>(io, inputCount, io.count() - 1);
  auto named = [](IoPosition* item) { return endsWithDigit(item->name()); };
  if (!walkSide(model, outSide, outStart, inputCount, io.count() - 1, named)) return false;

  if (model.items.count() == 0)
    for (int i = 0; i < io.count(); ++i) {
      // With no core items to follow, the ports are fixed where the walk put them, so
      // unassignAllIo will leave them there.
      IoPosition* item = ioItemAt(model, i);
      if (item->placed && !item->isIob()) item->fixed = 1;
    }
  return true;
}

bool placeCoreAfterIoOrder(PlacementModel& model, const ChainFit& chainFit) {
  const int n = model.items.count();
  if (n > 0) {
    for (int i = 0; i < n; ++i)
      if (model.item(i)->placed) model.takeOutItem(model.item(i));
    sortByName<Placeable>(model.items, 0, n - 1);
  }
  for (int i = 0; i < n; ++i) {
    Placeable* item = model.item(i);
    if (item->placed) continue;
    double best = 1.0e30;
    Point bestPoint;
    model.forEachFit(item, [&](const Point& p) {
      const double c = model.cost->ioItemCostAt(item, p);
      // The strict comparison keeps the first of several points with equal cost, so the result
      // depends on the order in which forEachFit offers them.
      if (c < best) {
        best = c;
        bestPoint = p;
      }
    });
    // One item without a place is enough to stop: the partial result is discarded below and all
    // items go to the chain fit.
    if (bestPoint.isUndefined()) break;
    model.putItem(item, bestPoint);
  }
  if (model.countUnplacedItems() == 0) return true;

  for (int i = 0; i < n; ++i)
    if (model.item(i)->placed) model.takeOutItem(model.item(i));
  // The IO order is given up as well. Unlike unassignAllIo, this frees every IO item without
  // looking at its fixed flag, so the chain fit starts with neither core nor IO items placed.
  for (int i = 0; i < model.ioItems.count(); ++i) unassignIo(model, ioItemAt(model, i));
  sortByName<Placeable>(model.items, 0, n - 1);
  return chainFit(0, n - 1);
}

}  // namespace tw
