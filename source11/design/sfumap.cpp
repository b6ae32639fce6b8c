#include "design/sfumap.h"

#include <climits>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/netobj.h"
#include "design/sfu.h"
#include "design/sprim.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

const Constraint* ownConstraint(const Primitive* p, int kind) {
  return p->findOwnConstraint(kind, nullptr, nullptr);
}

bool hasPreserve(const Primitive* p) {
  return ownConstraint(p, ConstraintType::PRESERVE) != nullptr;
}

bool isFree(const Primitive* p) { return p->holder() == nullptr && !hasPreserve(p); }

bool isCombinationalType(ElementType type) {
  switch (type.value()) {
    case ElementType::MUX:
    case ElementType::AND:
    case ElementType::BUF:
    case ElementType::OR:
    case ElementType::XOR: return true;
    default: return false;
  }
}

bool isGateType(ElementType type) {
  return type == ElementType::MUX || type == ElementType::AND || type == ElementType::OR ||
         type == ElementType::XOR;
}

SFu* unitOf(const Primitive* p) {
  SObject* holder = p->holder();
  return holder != nullptr && holder->isSFu() ? static_cast<SFu*>(holder) : nullptr;
}

// What a unit's members let it absorb, and its relative location.
enum class UnitKind { Empty, Combinational, Register, Closed };

struct UnitShape {
  UnitKind kind = UnitKind::Empty;
  Point rloc;   // undefined when the first member with an RLOC has no pair, or none has one
};

UnitShape shapeOf(const SFu* unit) {
  UnitShape shape;
  bool combinational = false, reg = false, closed = false, rlocSeen = false;
  TypedListIterator<Primitive> it = unit->primitiveIterator();
  for (Primitive* m = it.first(); m != nullptr; m = it.next()) {
    if (!rlocSeen && ownConstraint(m, ConstraintType::RLOC) != nullptr) {
      rlocSeen = true;
      primitiveRloc(m, shape.rloc);
    }
    ElementType type = m->elementType();
    if (hasPreserve(m))
      closed = true;
    else if (isCombinationalType(type))
      combinational = true;
    else if (type == ElementType::REG)
      reg = true;
    else
      closed = true;
  }
  if (closed)
    shape.kind = UnitKind::Closed;
  else if (combinational)
    shape.kind = UnitKind::Combinational;
  else if (reg)
    shape.kind = UnitKind::Register;
  return shape;
}

bool isLocationCompatible(const UnitShape& shape, const Primitive* p) {
  if (shape.rloc.isUndefined()) return true;
  Point pair;
  if (!primitiveRloc(p, pair)) return true;
  return pair.x == shape.rloc.x && pair.y == shape.rloc.y;
}

// A candidate free and at the unit's relative location.
bool fits(const UnitShape& shape, const Primitive* p) {
  return p != nullptr && isFree(p) && isLocationCompatible(shape, p);
}

bool isBuffer(const Primitive* p) { return p != nullptr && p->elementType() == ElementType::BUF; }

// Every sink endpoint of the net is a pin of the unit.
bool isUsedOnlyBy(const Net* net, const SFu* unit) {
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next())
    if (sink->sobject() != unit) return false;
  return true;
}

Primitive* sourcePrimitive(const Net* net) {
  return net != nullptr && net->source() != nullptr ? net->source()->primitive() : nullptr;
}

// The one primitive whose pins are every sink of the net (at least one), or null.
Primitive* soleSinkPrimitive(const Net* net) {
  if (net == nullptr) return nullptr;
  Primitive* found = nullptr;
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    Primitive* p = sink->primitive();
    if (p == nullptr || (found != nullptr && p != found)) return nullptr;
    found = p;
  }
  return found;
}

// The primitive on the net's only sink endpoint.
Primitive* onlySinkPrimitive(const Net* net) {
  if (net == nullptr || net->sinkCount() != 1) return nullptr;
  return net->sinkIterator().first()->primitive();
}

// The net on X1, X2 and X3 when at least two carry one and all that carry one agree.
Net* dataNet(const SFu* unit) {
  Net* net = nullptr;
  int connected = 0;
  for (int pin = SFu::X1; pin <= SFu::X3; ++pin) {
    Net* n = unit->inputNet(pin);
    if (n == nullptr) continue;
    if (net != nullptr && n != net) return nullptr;
    net = n;
    ++connected;
  }
  return connected >= 2 ? net : nullptr;
}

// A register unit takes a primitive that one cell can implement; anything else it would
// refuse with a report every time it was offered.
bool isCellType(const Primitive* p) { return p->elementType().isFunctionUnitType(); }

Primitive* registerCandidate(const SFu* unit, const UnitShape& shape) {
  Primitive* p;
  if (unit->isRegisterProtected()) {
    p = soleSinkPrimitive(unit->firstOutputNet());
  } else {
    Net* data = dataNet(unit);
    p = data != nullptr && isUsedOnlyBy(data, unit) ? sourcePrimitive(data) : nullptr;
  }
  return fits(shape, p) && isCellType(p) ? p : nullptr;
}

// The primitives that the absorption rule could ever offer the unit: the drivers of its
// inputs and the one primitive on its output. Nothing else can pass canAbsorbPrimitive for a
// unit with members.
int neighbourPrimitives(const SFu* unit, Primitive* out[6]) {
  int n = 0;
  for (int pin = SFu::X1; pin <= SFu::CLR; ++pin)
    if (Primitive* p = sourcePrimitive(unit->inputNet(pin))) out[n++] = p;
  if (Primitive* p = soleSinkPrimitive(unit->firstOutputNet())) out[n++] = p;
  return n;
}

String blockText(const Block* block) { return block->describe(); }

}  // namespace

// ---- the absorption rule ----------------------------------------------------------------------

bool primitiveRloc(const Primitive* primitive, Point& pair) {
  const Constraint* c = ownConstraint(primitive, ConstraintType::RLOC);
  if (c == nullptr || c->pair() == nullptr) return false;
  pair = *c->pair();
  return true;
}

Primitive* findAbsorbablePrimitive(Block*, SFu* unit) {
  UnitShape shape = shapeOf(unit);
  switch (shape.kind) {
    case UnitKind::Combinational: {
      for (int pin = SFu::X1; pin <= SFu::CLR; ++pin) {
        Net* net = unit->inputNet(pin);
        if (net == nullptr || !isUsedOnlyBy(net, unit)) continue;
        Primitive* b = sourcePrimitive(net);
        if (isBuffer(b) && fits(shape, b)) return b;
      }
      if (unit->isRegisterOnOutput()) return nullptr;
      Primitive* b = onlySinkPrimitive(unit->firstOutputNet());
      return isBuffer(b) && fits(shape, b) ? b : nullptr;
    }
    case UnitKind::Register: return registerCandidate(unit, shape);
    default: return nullptr;
  }
}

bool canAbsorbPrimitive(Block*, Primitive* candidate, SFu* unit) {
  if (candidate == nullptr) return false;
  UnitShape shape = shapeOf(unit);
  if (shape.kind == UnitKind::Closed || !isFree(candidate)) return false;
  if (shape.kind == UnitKind::Empty) return true;
  if (!isLocationCompatible(shape, candidate)) return false;
  if (shape.kind == UnitKind::Register) return registerCandidate(unit, shape) == candidate;
  if (!isBuffer(candidate)) return false;
  bool drivesInput = false;
  for (int pin = SFu::X1; pin <= SFu::CLR; ++pin) {
    Net* net = unit->inputNet(pin);
    if (net == nullptr || sourcePrimitive(net) != candidate) continue;
    // A buffer whose output also leaves the unit cannot go inside it, whatever else it is.
    if (!isUsedOnlyBy(net, unit)) return false;
    drivesInput = true;
  }
  if (drivesInput) return true;
  return !unit->isRegisterOnOutput() && onlySinkPrimitive(unit->firstOutputNet()) == candidate;
}

bool mapPrimitiveToFunctionUnit(Block* block, Primitive* primitive, SFu* unit) {
  if (unit != nullptr) return unit->absorbPrimitive(primitive);
  SFu* fresh = block->newFunctionUnit();
  if (!fresh->absorbPrimitive(primitive)) {
    delete fresh;
    return false;
  }
  block->addFunctionUnit(fresh);
  return true;
}

// ---- the pass ---------------------------------------------------------------------------------

namespace {

class SfuMapper {
public:
  SfuMapper(Block* block, int& status) : block_(block), status_(status) {}

  bool run();

private:
  struct Group {
    String text;
    std::vector<Primitive*> members;
  };
  // A unit met while walking a list: whether it may find something to absorb, and where
  // its members stand in the list.
  struct UnitState {
    bool dirty = true;
    std::vector<int> positions;
  };
  // One walk over a list, with the units that have changed since they last found nothing.
  struct Walk {
    const std::vector<Primitive*>* list;
    std::unordered_map<const Primitive*, int> position;
    std::unordered_map<SFu*, UnitState> units;
    std::set<int> now;     // positions still to visit in this walk
    std::set<int> later;   // positions to visit in the next walk
    std::set<int> unmapped;
    std::set<int> unmappedGates;
  };

  void mapSingleUnits();
  void mapFastPin(Primitive* p);
  void mapGroups();
  void mapGroup(const Group& group);
  bool offerGroupMembers(SFu* unit, std::set<int>& unmapped,
                         const std::vector<Primitive*>& order,
                         const std::unordered_map<const Primitive*, int>& keys,
                         std::deque<Primitive*>& mapped);
  void walkUntilStable(const std::vector<Primitive*>& list, bool seeding);
  void noteAbsorbed(Walk& walk, SFu* unit, int membersBefore, Net* const before[6], int at);
  void markDirty(Walk& walk, SFu* unit, int at);
  void markNetNeighbours(Walk& walk, const Net* net, int at);
  int chooseSeed(const Walk& walk) const;
  // A unit of its own for the primitive; on refusal the primitive stays out and the pass
  // fails.
  bool seedUnit(Primitive* p);

  Block* block_;
  int& status_;
  bool failed_ = false;
  std::vector<Primitive*> registers_;
  std::vector<Primitive*> others_;
  std::unordered_set<const Primitive*> refused_;
};

bool SfuMapper::run() {
  bool anyUnmapped = false;
  TypedListIterator<Primitive> it = block_->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr && !anyUnmapped; p = it.next())
    anyUnmapped = p->holder() == nullptr;
  if (!anyUnmapped) return true;
  block_->setModified();

  mapSingleUnits();
  mapGroups();
  walkUntilStable(registers_, false);
  walkUntilStable(others_, true);
  if (failed_) status_ = kStatusError;
  return !failed_;
}

bool SfuMapper::seedUnit(Primitive* p) {
  if (mapPrimitiveToFunctionUnit(block_, p, nullptr)) return true;
  // The unit itself reports what no cell can implement; a cell type it refuses silently.
  if (p->elementType().isFunctionUnitType())
    reportMessage(Severity::Warning, MessageModule::Map, blockText(block_),
                  kMsgCannotMapIntoFunctionUnit, p->describe());
  refused_.insert(p);
  failed_ = true;
  return false;
}

// ---- registers and fast pins: units of their own ----------------------------------------------

void SfuMapper::mapSingleUnits() {
  TypedListIterator<Primitive> it = block_->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    if (p->holder() != nullptr) continue;
    if (p->elementType() == ElementType::REG) {
      registers_.push_back(p);
      seedUnit(p);
    } else {
      others_.push_back(p);
      mapFastPin(p);
    }
  }
}

void SfuMapper::mapFastPin(Primitive* p) {
  const Constraint* fast = ownConstraint(p, ConstraintType::FASTPIN);
  if (fast == nullptr || fast->text() == nullptr) return;
  Net* net = block_->findNet(*fast->text());
  if (net == nullptr) return;
  SFu* unit = block_->newFunctionUnit();
  if (!unit->absorbFastPrimitive(p, net)) {
    delete unit;
    failed_ = true;
    return;
  }
  block_->addFunctionUnit(unit);
  const Constraint* group = ownConstraint(p, ConstraintType::MAPGROUP);
  if (group != nullptr)
    reportMessage(Severity::Warning, MessageModule::MapConstraints, blockText(block_),
                  kMsgCannotMapIntoMapgroup, p->name(),
                  group->text() != nullptr ? *group->text() : String());
}

// ---- map groups -------------------------------------------------------------------------------

void SfuMapper::mapGroups() {
  // Groups in the order their text first appears, members in chain order, each once.
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> byText;
  std::set<std::pair<std::size_t, const Primitive*>> listed;
  ConstraintManager& manager = block_->constraints();
  for (Constraint* c = manager.findKind(ConstraintType::MAPGROUP, nullptr, nullptr); c != nullptr;
       c = manager.findKind(ConstraintType::MAPGROUP, c, nullptr)) {
    String text = c->text() != nullptr ? *c->text() : String();
    auto [slot, isNew] = byText.emplace(text.str(), groups.size());
    if (isNew) groups.push_back(Group{text, {}});
    // Constraints on anything but a primitive name a group and give it no member.
    if (c->ownerKind() != NamedType::PRIM || c->owner() == nullptr) continue;
    auto* p = static_cast<Primitive*>(c->owner());
    if (listed.emplace(slot->second, p).second) groups[slot->second].members.push_back(p);
  }
  for (const Group& group : groups) mapGroup(group);
}

void SfuMapper::mapGroup(const Group& group) {
  // The unmapped list keeps its order through every sweep (refused members go back to its
  // tail in turn), so a member's rank in it is a fixed key.
  std::deque<Primitive*> mapped;
  std::set<int> unmapped;
  std::vector<Primitive*> order;
  std::unordered_map<const Primitive*, int> keys;
  for (Primitive* p : group.members) {
    if (p->holder() != nullptr) {
      mapped.push_back(p);
    } else {
      keys.emplace(p, static_cast<int>(order.size()));
      unmapped.insert(static_cast<int>(order.size()));
      order.push_back(p);
    }
  }
  while (mapped.empty() && !unmapped.empty()) {
    Primitive* first = order[*unmapped.begin()];
    unmapped.erase(unmapped.begin());
    if (first->holder() != nullptr || seedUnit(first)) mapped.push_back(first);
  }

  // Offers to a unit that found nothing stay refused until the unit itself changes: the
  // candidates only ever lose their freedom and their nets only gain endpoints of units.
  std::unordered_map<const SFu*, int> settled;   // unit -> member count when it found nothing
  while (!unmapped.empty()) {
    bool progress = false;
    for (std::size_t i = 0; i < mapped.size() && !unmapped.empty(); ++i) {
      SObject* holder = mapped[i]->holder();
      if (i > 0 && holder == mapped[i - 1]->holder()) continue;
      if (holder == nullptr || !holder->isSFu()) continue;
      auto* unit = static_cast<SFu*>(holder);
      auto known = settled.find(unit);
      if (known != settled.end() && known->second == unit->memberCount()) continue;
      if (offerGroupMembers(unit, unmapped, order, keys, mapped))
        progress = true;
      else
        settled[unit] = unit->memberCount();
    }
    if (progress || unmapped.empty()) continue;
    Primitive* head = order[*unmapped.begin()];
    unmapped.erase(unmapped.begin());
    if (head->holder() != nullptr) {
      // Taken in meanwhile (a register's clock buffer): it sits in a unit already.
      mapped.push_front(head);
    } else if (seedUnit(head)) {
      mapped.push_front(head);
      reportMessage(Severity::Warning, MessageModule::MapConstraints, blockText(block_),
                    kMsgCannotMapIntoMapgroup, head->name(), group.text);
    }
  }
}

bool SfuMapper::offerGroupMembers(SFu* unit, std::set<int>& unmapped,
                                  const std::vector<Primitive*>& order,
                                  const std::unordered_map<const Primitive*, int>& keys,
                                  std::deque<Primitive*>& mapped) {
  // The unmapped members in their order, each offered once; after an acceptance only those
  // behind it are offered to the changed unit. Only the unit's neighbours can be accepted,
  // so only they are looked at.
  bool progress = false;
  int after = -1;
  for (;;) {
    Primitive* near[6];
    int n = neighbourPrimitives(unit, near);
    int next = INT_MAX;
    for (int k = 0; k < n; ++k) {
      auto key = keys.find(near[k]);
      if (key != keys.end() && key->second > after && key->second < next &&
          unmapped.count(key->second) != 0)
        next = key->second;
    }
    if (next == INT_MAX) return progress;
    after = next;
    Primitive* candidate = order[next];
    if (canAbsorbPrimitive(block_, candidate, unit) && unit->absorbPrimitive(candidate)) {
      unmapped.erase(next);
      mapped.push_back(candidate);
      progress = true;
    }
  }
}

// ---- registers, then the rest -------------------------------------------------------------------
//
// A walk visits the list in order and lets the unit of every mapped primitive absorb what
// findAbsorbablePrimitive gives it. A unit that found nothing finds nothing again until it or
// the nets around a primitive next to it change, so a walk visits only the units that have;
// the outcome is that of walking every primitive every time.

void SfuMapper::walkUntilStable(const std::vector<Primitive*>& list, bool seeding) {
  Walk walk;
  walk.list = &list;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    Primitive* p = list[i];
    walk.position.emplace(p, i);
    if (SFu* unit = unitOf(p)) {
      walk.units[unit].positions.push_back(i);
      walk.later.insert(i);
    } else if (p->holder() == nullptr && refused_.count(p) == 0) {
      walk.unmapped.insert(i);
      if (isGateType(p->elementType())) walk.unmappedGates.insert(i);
    }
  }
  for (;;) {
    bool changed = false;
    walk.now.swap(walk.later);
    walk.later.clear();
    int at = -1;
    for (auto next = walk.now.upper_bound(at); next != walk.now.end();
         next = walk.now.upper_bound(at)) {
      at = *next;
      walk.now.erase(next);
      SFu* unit = unitOf(list[at]);
      if (unit == nullptr) continue;
      UnitState& state = walk.units[unit];
      if (!state.dirty) continue;
      state.dirty = false;
      Primitive* q = findAbsorbablePrimitive(block_, unit);
      if (q == nullptr) continue;
      Net* before[6];
      for (int pin = SFu::X1; pin <= SFu::CLR; ++pin) before[pin] = unit->inputNet(pin);
      before[5] = unit->firstOutputNet();
      int members = unit->memberCount();
      if (!mapPrimitiveToFunctionUnit(block_, q, unit)) continue;
      changed = true;
      noteAbsorbed(walk, unit, members, before, at);
    }
    if (!changed && seeding && !walk.unmapped.empty()) {
      int seed = chooseSeed(walk);
      walk.unmapped.erase(seed);
      walk.unmappedGates.erase(seed);
      Primitive* p = list[seed];
      if (seedUnit(p)) {
        Net* none[6] = {};
        noteAbsorbed(walk, unitOf(p), 0, none, INT_MAX);
      }
      changed = true;
    }
    if (!changed) return;
  }
}

int SfuMapper::chooseSeed(const Walk& walk) const {
  int first = *walk.unmapped.begin();
  if ((*walk.list)[first]->elementType() != ElementType::BUF) return first;
  auto gate = walk.unmappedGates.upper_bound(first);
  return gate != walk.unmappedGates.end() ? *gate : first;
}

void SfuMapper::noteAbsorbed(Walk& walk, SFu* unit, int membersBefore, Net* const before[6],
                             int at) {
  std::vector<Primitive*> added;
  int index = 0;
  TypedListIterator<Primitive> it = unit->primitiveIterator();
  for (Primitive* m = it.first(); m != nullptr; m = it.next())
    if (index++ >= membersBefore) added.push_back(m);
  UnitState& state = walk.units[unit];
  for (Primitive* m : added) {
    auto found = walk.position.find(m);
    if (found == walk.position.end()) continue;
    state.positions.push_back(found->second);
    walk.unmapped.erase(found->second);
    walk.unmappedGates.erase(found->second);
  }
  markDirty(walk, unit, at);
  // Units around the nets that changed endpoints: those of the new members and those the
  // unit left or took.
  for (Primitive* m : added) {
    for (PinIndex pin(0); pin < m->inputCount(); ++pin) markNetNeighbours(walk, m->inputNet(pin.index()), at);
    markNetNeighbours(walk, m->firstOutputNet(), at);
  }
  for (int k = 0; k < 6; ++k) markNetNeighbours(walk, before[k], at);
  for (int pin = SFu::X1; pin <= SFu::CLR; ++pin) markNetNeighbours(walk, unit->inputNet(pin), at);
  markNetNeighbours(walk, unit->firstOutputNet(), at);
}

void SfuMapper::markNetNeighbours(Walk& walk, const Net* net, int at) {
  if (net == nullptr) return;
  if (net->source() != nullptr) {
    SObject* driver = net->source()->sobject();
    if (driver != nullptr && driver->isSFu()) markDirty(walk, static_cast<SFu*>(driver), at);
  }
  // Only a unit that has every sink of a net can find something through it.
  SObject* only = nullptr;
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    SObject* object = sink->sobject();
    if (object == nullptr || (only != nullptr && object != only)) return;
    only = object;
  }
  if (only != nullptr && only->isSFu()) markDirty(walk, static_cast<SFu*>(only), at);
}

void SfuMapper::markDirty(Walk& walk, SFu* unit, int at) {
  auto found = walk.units.find(unit);
  if (found == walk.units.end()) return;   // none of its members is on this list
  found->second.dirty = true;
  for (int pos : found->second.positions) (pos > at ? walk.now : walk.later).insert(pos);
}

}  // namespace

bool mapSfuGroups(Block* block, int& status) {
  SfuMapper mapper(block, status);
  return mapper.run();
}

}  // namespace tw
