// Register and group clusters of the initial phase. A register is the set of items named by
// the REGNAME constraints of one name, ordered by their REGBIT values and stacked in one
// column, bit 0 at the bottom; a GROUP is the set of items of one GROUP name, placed one
// after the other next to the member most connected to the one placed before. The
// constraint problems are warned about once per run.

#include "placer/pregclus.h"

#include <climits>

#include "design/conman.h"
#include "design/constrnt.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"
#include "placer/pclustbx.h"
#include "placer/pcnstrnt.h"
#include "placer/pioorder.h"
#include "placer/pmodel.h"
#include "placer/pwiring.h"

namespace tw {

namespace {

// Starting value for the cost comparisons in chooseStackColumn, and the cost tryColumn reports for
// an incomplete stack. A complete stack is chosen only when it costs less than this.
constexpr double kNoCost = 1.0e30;
// Key for an item without a usable REGBIT value. It sorts behind the real bits, so the item ends
// at the top of the stack, and it can't equal an index, so orderRegisterBits reports the register
// as not consecutive.
constexpr int kNoRegisterBit = INT_MAX;

// Calls visit (constraint) for every constraint of the kind that applies to the layout.
template <class Visit>
void forEachOfKind(const PlacerConstraints& set, int kind, Visit visit) {
  for (Constraint* c = set.constraints->findKind(ConstraintType(kind), nullptr, nullptr);
       c != nullptr; c = set.constraints->findKind(ConstraintType(kind), c, nullptr))
    if (set.appliesToLayout(c)) visit(c);
}

// An instance layout of one cell whose function unit holds a register.
bool isOneRegisterCell(const Layout* sub) {
  SFu* only = nullptr;
  int placed = 0;
  TypedListIterator<SFu> units = sub->functionUnitIterator();
  for (SFu* unit = units.first(); unit != nullptr; unit = units.next())
    if (sub->isPlaced(unit)) {
      only = unit;
      ++placed;
    }
  // The count is tested first because it also guards the pointer: only is null when nothing is
  // placed.
  return placed == 1 && only->hasRegister();
}

}  // namespace

// ---- shared with the clock and clear clusters -----------------------------------------------

int chooseStackColumn(int from, int to, int c0, int width, const ColumnTrial& trial) {
  // With from 2 and to 5, suppose columns 0 to 3 return 4, 6 at cost 30, 5, and 6 at cost 20.
  // Column 0 leads as the furthest, column 1 replaces it as complete, column 2 is ignored, and
  // column 3 wins on cost. The strict comparisons leave a tie with the lower column.
  double cost = kNoCost;
  if (c0 != -1 && trial(c0, cost) > to) return c0;
  int best = c0;
  double bestCost = kNoCost;
  int reach = from;
  for (int c = 0; c < width; ++c) {
    const int end = trial(c, cost);
    if (end > to) {
      if (cost < bestCost) {
        best = c;
        bestCost = cost;
        // Beyond what a partial stack can return, so once a complete column is found no incomplete
        // one can displace it.
        reach = to + 1;
      }
    } else if (end > reach) {
      best = c;
      reach = end;
    }
  }
  return best;
}

// The upper bound is exclusive, unlike the inclusive ranges elsewhere here, so tryColumn can pass
// the index at which its stack stopped. Fixed items must stay, since their positions come from
// outside the trial.
void unplaceRange(PlacementModel& model, int from, int to) {
  for (int i = from; i < to; ++i) {
    Placeable* item = model.item(i);
    if (item->placed && !item->fixed) model.takeOutItem(item);
  }
}

// The size passed to the group covers the full range, but with leaveShared it may end up with
// fewer members. Without leaveShared, an earlier group link of an item is simply overwritten.
PlacementGroup* groupRange(PlacementModel& model, int first, int last, bool leaveShared) {
  auto* group = new PlacementGroup(last - first + 1);
  model.groups->add(group);
  for (int i = first; i <= last; ++i) {
    Placeable* item = model.item(i);
    if (leaveShared) {
      if (item->group != nullptr) {
        reportMessage(Severity::Warning, MessageModule::PlaceConstraints, model.blockText(),
                      kMsgInMoreThanOneCluster, item->name());
        continue;
      }
      if (item->fixed) group->fixed = true;
    }
    group->addMember(item);
    item->group = group;
  }
  return group;
}

// ---- the constraints ------------------------------------------------------------------------

bool PlacerConstraints::isRegisterBit(const Constraint* constraint) const {
  // A register bit is either a REG primitive that already has a function unit, or an instance
  // whose layout is a single register cell. Other owners don't qualify, so their REGNAME and
  // REGBIT constraints lead to a warning and are left out.
  switch (constraint->ownerKind().value()) {
    case NamedType::PRIM: {
      auto* primitive = static_cast<Primitive*>(constraint->owner());
      return primitive->elementType() == ElementType::REG && primitive->functionUnit() != nullptr;
    }
    case NamedType::INSTANCE: {
      InstanceRef* ref = layout->instanceRefOf(static_cast<Instance*>(constraint->owner()));
      return ref != nullptr && ref->layout() != nullptr && !model->isIoOnlyInstance(ref) &&
             isOneRegisterCell(ref->layout());
    }
    default:
      return false;
  }
}

// A REGBIT alone counts too, although it can't form a register: gatherLargestRegister has a
// warning for that case.
bool PlacerConstraints::hasRegisterConstraints() const {
  return constraints->findKind(ConstraintType::REGNAME, nullptr, layout) != nullptr ||
         constraints->findKind(ConstraintType::REGBIT, nullptr, layout) != nullptr;
}

bool PlacerConstraints::hasGroupConstraints() const {
  return constraints->findKind(ConstraintType::GROUP, nullptr, layout) != nullptr;
}

// Matching items are swapped to the front of model->items, so the result is the range 0 to count -
// 1. With items A B C D and constraints on C, then A, the array becomes C B A D, then C A B D, and
// 2 is returned. Each gather reorders the array, so an earlier range doesn't survive a later call.
int PlacerConstraints::gatherNamed(int kind, const String& name, bool registerBitsOnly) {
  int count = 0;
  forEachOfKind(*this, kind, [&](Constraint* c) {
    const String* text = c->text();
    if (text == nullptr || !(*text == name)) return;
    if (registerBitsOnly && !isRegisterBit(c)) return;
    int code = kNoItem;
    Placeable* item = itemOf(c, code);
    if (item == nullptr) return;
    const int i = model->indexOfItem(item);
    // The item is already in the gathered front, through a second constraint of the same name;
    // counting it again would make the range too long.
    if (i < count) return;
    model->items.swap(count, i);
    ++count;
  });
  return count;
}

// A register whose members all have a group yields 0. That is how a finished register drops out
// and the next largest one is found. One ungrouped member is enough for the whole register to
// count.
int PlacerConstraints::gatherRegister(const String& name) {
  const int count = gatherNamed(ConstraintType::REGNAME, name, true);
  for (int i = 0; i < count; ++i)
    if (model->item(i)->group == nullptr) return count;
  return 0;
}

// Here a name is finished when all its members are placed, whereas a register is finished when all
// are grouped.
int PlacerConstraints::gatherGroup(const String& name) {
  const int count = gatherNamed(ConstraintType::GROUP, name, false);
  for (int i = 0; i < count; ++i)
    if (!model->item(i)->placed) return count;
  return 0;
}

int PlacerConstraints::gatherLargestRegister() {
  if (!registerNamesChecked) {
    registerNamesChecked = 1;
    forEachOfKind(*this, ConstraintType::REGNAME, [&](Constraint* c) {
      int code = kNoItem;
      Placeable* item = itemOf(c, code);
      if (!isRegisterBit(c) || (item == nullptr && code != kSetAside))
        warnNotApplied(c->kind().messageId(), c);
    });
  }
  int best = 0;
  forEachOfKind(*this, ConstraintType::REGNAME, [&](Constraint* c) {
    if (c->text() == nullptr) return;
    const String name = *c->text();
    const int count = gatherRegister(name);
    if (count > best) {
      best = count;
      registerName = name;
    }
  });
  // The search may have gathered other names after the winner, so the winner has to be brought
  // back to the front before its bits are ordered.
  if (best > 0) {
    const int count = gatherRegister(registerName);
    orderRegisterBits(count);
    return count;
  }
  // Checked only when no register is left to gather. Until then, an item without a group may just
  // be waiting for its turn.
  if (!registerBitsChecked) {
    registerBitsChecked = 1;
    forEachOfKind(*this, ConstraintType::REGBIT, [&](Constraint* c) {
      int code = kNoItem;
      Placeable* item = itemOf(c, code);
      if (!isRegisterBit(c) || (item == nullptr && code != kSetAside))
        warnNotApplied(c->kind().messageId(), c);
      else if (item != nullptr && item->group == nullptr)
        warn(kMsgRegbitNotInRegister, c->ownerName());
    });
  }
  return 0;
}

// The first REGBIT found for an item counts, and further ones are only warned about. The keys are
// then sorted so that index 0 is the bottom of the stack.
void PlacerConstraints::orderRegisterBits(int n) {
  for (int i = 0; i < n; ++i) {
    Placeable* item = model->item(i);
    bool found = false;
    int key = kNoRegisterBit;
    forEachOfKind(*this, ConstraintType::REGBIT, [&](Constraint* c) {
      int code = kNoItem;
      if (itemOf(c, code) != item || code != kItemFound || !isRegisterBit(c)) return;
      if (found) {
        warnAlreadyApplied(c);
        return;
      }
      found = true;
      key = c->value() != nullptr ? *c->value() : kNoRegisterBit;
    });
    if (!found) warn(kMsgRegnameWithoutRegbit, item->name());
    item->packKey = key;
  }
  if (n > 1) sortByKey<Placeable>(model->items, 0, n - 1);
  // Bits 0, 1, 3 sort to indices 0, 1, 2, and key 3 at index 2 gives the warning with 2 as the
  // highest expected bit. Duplicates such as 0, 1, 1 are caught the same way. The register is
  // still placed, in sorted order.
  for (int i = 0; i < n; ++i)
    if (model->item(i)->packKey != i) {
      warn(kMsgRegbitsNotConsecutive, registerName, String::format("%d", n - 1));
      break;
    }
}

int PlacerConstraints::gatherLargestGroup() {
  if (!groupsChecked) {
    groupsChecked = 1;
    forEachOfKind(*this, ConstraintType::GROUP, [&](Constraint* c) {
      int code = kNoItem;
      if (itemOf(c, code) == nullptr && code != kSetAside) warnNotApplied(c->kind().messageId(), c);
    });
  }
  int best = 0;
  forEachOfKind(*this, ConstraintType::GROUP, [&](Constraint* c) {
    if (c->text() == nullptr) return;
    const String name = *c->text();
    const int count = gatherGroup(name);
    if (count > best) {
      best = count;
      groupName = name;
    }
  });
  // Gathered again because the names tried after the largest one have reordered the items.
  return best >= 1 ? gatherGroup(groupName) : best;
}

// ---- the cluster box ------------------------------------------------------------------------

bool ClusterBox::selectRegister(int& first, int& last) {
  // Gathering always fills the front of the array, so the range starts at 0. With nothing
  // gathered, last is -1 and the answer is false.
  first = 0;
  last = constraints->gatherLargestRegister() - 1;
  return last >= 0;
}

bool ClusterBox::selectGroup(int& first, int& last) {
  first = 0;
  last = constraints->gatherLargestGroup() - 1;
  return last >= 0;
}

// Returns the column shared by the bits already placed, or -1 when there is none or the register
// is mixed. Placed bits at x 3 and 3 give 3; at 3 and 5 they give -1 and set mixed, as does any
// item of several cells.
int ClusterBox::registerColumn(int first, int last, bool& mixed) {
  int c0 = -1;
  mixed = false;
  for (int i = first; i <= last; ++i) {
    Placeable* item = model.item(i);
    item->alignOffset = Point(0, 0);
    if (item->cellCount() > 1) mixed = true;
    if (!item->placed) continue;
    if (c0 == -1) c0 = item->x;
    else if (c0 != item->x) mixed = true;
  }
  return mixed ? -1 : c0;
}

// Each item is tried above the one before it, then anywhere in the column. The second try can
// break the bit order, which fitRegister reports. Items already placed stay put and only set the
// next starting row.
int ClusterBox::stackInColumn(int from, int to, int c) {
  int row = 0;
  int i = from;
  for (; i <= to; ++i) {
    Placeable* item = model.item(i);
    if (!item->placed && !fitInColumn(item, c, row, model.height - 1) &&
        !fitInColumn(item, c, 0, model.height - 1))
      break;
    row = item->y + 1;
  }
  return i;
}

// The cost must be taken while the items stand in the column, so the range is lifted only
// afterwards. The column finally chosen is therefore stacked again by fitRegister.
int ClusterBox::tryColumn(int from, int to, int c, double& cost) {
  const int end = stackInColumn(from, to, c);
  cost = end <= to ? kNoCost : model.cost->rangeCost(from, to);
  unplaceRange(model, from, end);
  return end;
}

int ClusterBox::chooseColumn(int from, int to, int c0) {
  return chooseStackColumn(from, to, c0, model.width,
                           [&](int c, double& cost) { return tryColumn(from, to, c, cost); });
}

// If no column holds the whole register it is split: when 5 of 8 bits fit in one column, the next
// round starts at bit 5 and looks for a column for the rest. Parts already stacked stay placed on
// failure.
bool ClusterBox::fitRegister(int first, int last) {
  bool mixed = false;
  const int c0 = registerColumn(first, last, mixed);
  int previous = c0;
  for (int i = first; i <= last;) {
    const int c = chooseColumn(i, last, c0);
    const int n = c == -1 ? i : stackInColumn(i, last, c);
    // No progress means no column takes this item; without this exit the loop would not end.
    if (n == i) {
      model.setFirstUnpackedItem(model.item(i));
      return false;
    }
    if (previous != -1 && previous != c) mixed = true;
    previous = c;
    i = n;
  }
  const String& name = constraints->registerName;
  if (mixed) {
    reportMessage(Severity::Warning, MessageModule::Place, model.blockText(),
                  kMsgRegisterSpansColumns, name);
    return true;
  }
  // Rows are comparable only within a single column, hence the earlier return for mixed registers.
  // Rows 4, 5, 2 draw the warning, but the placement still counts as a success.
  int row = -1;
  for (int i = first; i <= last; ++i) {
    if (model.item(i)->y <= row) {
      reportMessage(Severity::Warning, MessageModule::Place, model.blockText(),
                    kMsgRegisterNotInRegbitOrder, name);
      break;
    }
    row = model.item(i)->y;
  }
  return true;
}

// Members already placed are moved to the front, and the last of them becomes the first reference.
// Each item placed then becomes the reference for the next choice, so the group grows as a chain.
bool ClusterBox::fitGroup(int first, int last, const Position* anchor) {
  int front = first;
  const Position* reference = nullptr;
  for (int i = first; i <= last; ++i)
    if (model.item(i)->placed) {
      model.items.swap(front, i);
      reference = model.item(front++);
    }
  for (int i = front; i <= last; ++i) {
    model.items.swap(i, mostConnected(i, last, reference));
    Placeable* item = model.item(i);
    reference = item;
    if (!fitInClusterBox(item, -1, -1, anchor)) {
      model.setFirstUnpackedItem(item);
      return false;
    }
  }
  return true;
}

// Members that already belong to another cluster are reported and keep their old group; that
// doesn't make the step fail.
bool ClusterBox::makeGroup(int first, int last) {
  groupRange(model, first, last, true);
  return true;
}

}  // namespace tw
