/*
 * Places each unmapped IO-buffer primitive of a block in an IOB, using a position where one is
 * given and the pad net otherwise. A first scan places buffers that have a usable position and
 * queues the rest: free buffers to join by net, and pull elements to follow their partners. Net
 * groups link the stages. They are refiled whenever an IOB gains a placed or joined buffer, so
 * later buffers find it by net name. Stages must keep their order, because pulls need their
 * partners' holders and empty IOBs may go only after the last lookup. A failure is remembered
 * while the pass goes on, and sets the status at the end.
 */
#include "design/iomap.h"

#include <array>
#include <utility>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/sprim.h"
#include "device/die.h"
#include "device/pkgmap.h"
#include "device/specpin.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

// ---- NetIobGroup --------------------------------------------------------------------------------

NetIobGroup::~NetIobGroup() = default;

// Treats every entry as an SIob, so it suits only groups in which nothing else was filed; others
// need memberIterator.
TypedListIterator<SIob> NetIobGroup::iobIterator() const {
  return TypedListIterator<SIob>(iobs_);
}

void NetIobGroup::add(Thing* iob) {
  // The set decides membership and the list keeps the filing order, so filing an IOB again after
  // its pins change adds no duplicate.
  if (members_.insert(iob).second) iobs_.append(iob);
}

// Call it after connectPins, since it reads the nets the pins have at that moment. Entries are not
// withdrawn when a pin later changes net.
void addIobToNetGroups(NameHashTable& groups, SIob* iob) {
  auto file = [&groups, iob](Net* net) {
    if (net == nullptr) return;
    auto* group = groups.findAs<NetIobGroup>(net->name().view());
    if (group == nullptr) {
      group = new NetIobGroup(net->name());
      groups.insert(group);
    }
    group->add(iob);
  };
  for (int pin = 0; pin < 3; ++pin) file(iob->inputNet(pin));
  for (int pin = 0; pin < 4; ++pin) file(iob->outputNet(pin));
  file(iob->padNet());
}

bool iobLocation(const Constraint* constraint, Side& side, int& position) {
  // Side and index must both be present; with only one of them the text is tried instead.
  if (constraint->side() != nullptr && constraint->index() != nullptr) {
    side = *constraint->side();
    position = *constraint->index();
    return true;
  }
  if (constraint->text() != nullptr)
    return PackagePinMap::findPin(constraint->text()->c_str(), side, position);
  return false;
}

// ---- the pass ---------------------------------------------------------------------------------

namespace {

const Constraint* ownConstraint(const Primitive* p, int kind) {
  return p->findOwnConstraint(kind, nullptr, nullptr);
}

// The LOC constraint, else the RLOC constraint, that places an IO buffer.
const Constraint* placingConstraint(const Primitive* p) {
  const Constraint* c = ownConstraint(p, ConstraintType::LOC);
  return c != nullptr ? c : ownConstraint(p, ConstraintType::RLOC);
}

// Also guards indexing: siteIob uses side and position as array indexes unchecked, so a position
// must pass here before placeAt is called.
bool isOnDie(Side side, int position) {
  return side >= Side::BOTTOM && side <= Side::RIGHT && position >= 0 &&
         position < Die::cellsPerSide();
}

// The primitive behind an endpoint: the pin's own, or the member of the object that holds
// it whose output the endpoint drives.
Primitive* driverOf(const Net* net) {
  if (net == nullptr || net->source() == nullptr) return nullptr;
  NetSource* source = net->source();
  if (Primitive* p = source->primitive()) return p;
  SObject* object = source->sobject();
  return object != nullptr ? object->primitiveDrivingOutput(source) : nullptr;
}

String locationText(Side side, int position) {
  return String::format("%s %d", side.name(), position);
}

// Serves a single run, as its lists and tables are filled but not cleared. The block owns the
// IOBs; the mapper owns only the net groups.
class IobMapper {
public:
  IobMapper(Block* block, int& status) : block_(block), status_(status) {}
  ~IobMapper() { groups_.deleteAll(); }

  bool run();

private:
  void mapLocated(Primitive* p);
  // Whether the constraint gives a position on the die; a warning when it does not.
  bool locate(const Primitive* p, const Constraint* c, Side& side, int& position);
  bool sameLocation(const Primitive* p, Side side, int position) const;
  Primitive* pullPartner(const Primitive* pull) const;
  Primitive* cbufPartner(const Primitive* cbuf, Side side, int position) const;
  SIob* siteIob(Side side, int position);
  SIob* newIob();
  bool placeAt(Primitive* p, Side side, int position);
  void joinByNet(Primitive* p, Net* net);
  SIob* iobOnPadNet(const Net* net) const;
  void addFree(Primitive* p);
  void mapPull(Primitive* pull, Primitive* partner);
  void fixGlobalInput(Primitive* ibuf, GlobalBlock* global);
  void dropEmptyIobs();
  void fail() { failed_ = true; }

  Block* block_;
  int& status_;
  bool failed_ = false;
  NameHashTable groups_;
  // IOBs made in this run for given positions, by side and then position; a row stays empty until
  // its side is first used.
  std::array<std::vector<SIob*>, 4> sites_;
  // Pull elements with the partner found on their net, which may be null.
  std::vector<std::pair<Primitive*, Primitive*>> pulls_;
  std::vector<Primitive*> free_;
  std::unordered_set<const Primitive*> inFree_;
  // One entry per sink on a global-net block, so an IBUF can appear more than once.
  std::vector<std::pair<Primitive*, GlobalBlock*>> globalInputs_;
  std::vector<SIob*> made_;
};

bool IobMapper::run() {
  bool anyUnmapped = false;
  TypedListIterator<Primitive> it = block_->ioBufferIterator();
  for (Primitive* p = it.first(); p != nullptr && !anyUnmapped; p = it.next())
    anyUnmapped = p->holder() == nullptr;
  // Returns before setModified, so a fully mapped block is not marked as changed.
  if (!anyUnmapped) return true;
  block_->setModified();

  // The holder is tested again here because a CBUF met earlier in this loop may already have
  // placed its partner buffer.
  for (Primitive* p = it.first(); p != nullptr; p = it.next())
    if (p->holder() == nullptr) mapLocated(p);

  // OBUFs join before IBUFs. With an OBUF driving net IO1 and an IBUF reading it, the OBUF's IOB
  // is filed under IO1 first and the IBUF then joins it.
  for (std::size_t i = 0; i < free_.size(); ++i) {
    Primitive* p = free_[i];
    // A buffer queued after a refusal can have found a place on a later try.
    if (p->holder() != nullptr) continue;
    if (p->elementType() == ElementType::OBUF) {
      joinByNet(p, p->firstOutputNet());
    } else if (Net* out = p->firstOutputNet()) {
      TypedListIterator<NetSink> sinks = out->sinkIterator();
      for (NetSink* sink = sinks.first(); sink != nullptr; sink = sinks.next()) {
        SObject* object = sink->sobject();
        if (object != nullptr && object->isGlobalBlock())
          globalInputs_.emplace_back(p, static_cast<GlobalBlock*>(object));
      }
    }
  }
  for (Primitive* p : free_)
    if (p->holder() == nullptr && p->elementType() == ElementType::IBUF)
      joinByNet(p, p->inputNet(0));

  for (auto& [pull, partner] : pulls_) mapPull(pull, partner);
  // Runs after grouping, so the LOC constraints added here do not influence where this pass puts a
  // buffer.
  for (auto& [ibuf, global] : globalInputs_) fixGlobalInput(ibuf, global);

  dropEmptyIobs();
  TypedListIterator<SIob> iobs = block_->iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
    iob->configureDirection(status_, block_);

  // The result reflects only failed_; otherwise the status stays as configureDirection left it.
  if (failed_) status_ = kStatusError;
  return !failed_;
}

// Places one primitive, queues it or fails it. IBUFs and OBUFs can fall back on the free list,
// while a CBUF has no such fallback and fails the run.
void IobMapper::mapLocated(Primitive* p) {
  Side side;
  int position = -1;
  Primitive* partner = nullptr;
  switch (p->elementType().value()) {
    case ElementType::PULLUP:
    case ElementType::PULLDOWN:
      // Only recorded now, because the partner may not have an IOB yet.
      pulls_.emplace_back(p, pullPartner(p));
      return;
    case ElementType::CBUF:
      if (const Constraint* c = ownConstraint(p, ConstraintType::CSIGNAL)) {
        SpecialPin pin(c->cSignal() != nullptr ? *c->cSignal() : SpecialPin::NUM_BIT_TYPES);
        // An invalid pin gets side NONE and position -1, which isOnDie rejects, so it takes the
        // same warning and failure path as a position off the die.
        side = pin.isValid() ? pin.dieSide() : Side(Side::NONE);
        position = pin.isValid() ? pin.diePosition() : -1;
        if (!isOnDie(side, position)) {
          reportMessage(Severity::Warning, MessageModule::Map, block_->describe(),
                        kMsgIoLocationNotPad, c->valueText(), p->name());
          fail();
          return;
        }
        partner = cbufPartner(p, side, position);
      } else if (const Constraint* r = ownConstraint(p, ConstraintType::RSIGNAL)) {
        const int* signal = r->globalSignal();
        if (signal == nullptr || !GlobalSignal(*signal).isSignal()) {
          fail();
          return;
        }
        // This CBUF gets no IOB and no position; the global-net block becomes its place.
        block_->globalBlockFor(*signal)->addMember(p);
        return;
      } else {
        fail();
        return;
      }
      break;
    case ElementType::IBUF:
    case ElementType::OBUF: {
      const Constraint* c = placingConstraint(p);
      if (c == nullptr || !locate(p, c, side, position)) {
        addFree(p);
        return;
      }
      if (p->elementType() == ElementType::OBUF) {
        SpecialPin pin = specialPinAt(side, position);
        if (pin.isValid() && pin.isKind4()) {
          // That pad only takes input.
          if (c->kind() == ConstraintType::LOC) {
            reportMessage(Severity::Warning, MessageModule::Map, block_->describe(), kMsgCannotLoc,
                          p->name(), locationText(side, position));
            addFree(p);
          } else {
            // An RLOC naming such a pad fails the run without queueing the OBUF, whereas a LOC is
            // given up with a warning and the pad net decides.
            fail();
          }
          return;
        }
      }
      break;
    }
    default: return;
  }
  // The partner may already be placed from its own turn in the scan. If refused here it is queued,
  // and is tried again when its turn comes.
  if (partner != nullptr && partner->holder() == nullptr && !placeAt(partner, side, position))
    addFree(partner);
  if (!placeAt(p, side, position)) {
    if (p->elementType() == ElementType::CBUF)
      fail();
    else
      addFree(p);
  }
}

bool IobMapper::locate(const Primitive* p, const Constraint* c, Side& side, int& position) {
  // Side and position may have been written even when the result is false, so callers must not use
  // them then.
  if (iobLocation(c, side, position) && isOnDie(side, position)) return true;
  reportMessage(Severity::Warning, MessageModule::Map, block_->describe(), kMsgIoLocationNotPad,
                c->valueText(), p->name());
  return false;
}

// Compares resolved positions, not constraint text: a package pin name that resolves to BOTTOM 3
// matches an edge value of BOTTOM 3. A missing or unresolvable location matches nothing and is not
// reported.
bool IobMapper::sameLocation(const Primitive* p, Side side, int position) const {
  const Constraint* c = placingConstraint(p);
  Side s;
  int pos;
  return c != nullptr && iobLocation(c, s, pos) && s == side && pos == position;
}

// Prefers the net's driver, then takes the first other primitive that reads the net. The partner's
// type is not checked here; mapPull tests what holds it.
Primitive* IobMapper::pullPartner(const Primitive* pull) const {
  Net* net = pull->inputNet(0);
  if (net == nullptr) return nullptr;
  Primitive* driver = driverOf(net);
  if (driver != nullptr && driver != pull) return driver;
  TypedListIterator<NetSink> it = net->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    Primitive* p = sink->primitive();
    if (p != nullptr && p != pull) return p;
  }
  return nullptr;
}

Primitive* IobMapper::cbufPartner(const Primitive* cbuf, Side side, int position) const {
  // With an input net, only its driver is considered and the output side is not searched. A null
  // result means the CBUF is placed alone.
  if (Net* in = cbuf->inputNet(0)) {
    Primitive* driver = driverOf(in);
    bool fits = driver != nullptr && driver->elementType() == ElementType::IBUF &&
                sameLocation(driver, side, position);
    return fits ? driver : nullptr;
  }
  Net* out = cbuf->firstOutputNet();
  if (out == nullptr) return nullptr;
  TypedListIterator<NetSink> it = out->sinkIterator();
  for (NetSink* sink = it.first(); sink != nullptr; sink = it.next()) {
    Primitive* p = sink->primitive();
    if (p != nullptr && p->elementType() == ElementType::OBUF && sameLocation(p, side, position))
      return p;
  }
  return nullptr;
}

// The IOB joins the block at once, before it holds anything; made_ lets dropEmptyIobs find those
// that stay empty.
SIob* IobMapper::newIob() {
  SIob* iob = block_->createIob();
  block_->addIob(iob);
  made_.push_back(iob);
  return iob;
}

SIob* IobMapper::siteIob(Side side, int position) {
  std::vector<SIob*>& row = sites_[side.value()];
  if (row.empty()) row.assign(static_cast<std::size_t>(Die::cellsPerSide()), nullptr);
  SIob*& entry = row[static_cast<std::size_t>(position)];
  // The entry stays even if its first buffer is refused, so the next buffer for this position
  // tries the same IOB.
  if (entry == nullptr) entry = newIob();
  return entry;
}

bool IobMapper::placeAt(Primitive* p, Side side, int position) {
  SIob* iob = siteIob(side, position);
  if (iob->addPrimitive(p)) {
    // Pins are connected before filing, because the groups are chosen from the nets on those pins.
    iob->connectPins(block_);
    addIobToNetGroups(groups_, iob);
    return true;
  }
  reportMessage(Severity::Warning, MessageModule::Map, block_->describe(), kMsgProblemInMapping,
                p->name());
  return false;
}

SIob* IobMapper::iobOnPadNet(const Net* net) const {
  auto* group = groups_.findAs<NetIobGroup>(net->name().view());
  if (group == nullptr) return nullptr;
  TypedListIterator<SIob> it = group->iobIterator();
  // A group also lists IOBs that have the net on an ordinary pin, so the pad net must be compared
  // as well.
  for (SIob* iob = it.first(); iob != nullptr; iob = it.next())
    if (iob->padNet() == net) return iob;
  return nullptr;
}

void IobMapper::joinByNet(Primitive* p, Net* net) {
  if (net != nullptr) {
    if (auto* group = groups_.findAs<NetIobGroup>(net->name().view())) {
      TypedListIterator<SIob> it = group->iobIterator();
      for (SIob* iob = it.first(); iob != nullptr; iob = it.next()) {
        // addPrimitive does the joining inside this test; an IOB that refuses is passed over and
        // the next one on the pad net is tried.
        if (iob->padNet() != net || !iob->addPrimitive(p)) continue;
        iob->connectPins(block_);
        addIobToNetGroups(groups_, iob);
        return;
      }
    }
  }
  // Reached with no net, no IOB on that pad net, or only IOBs that refused.
  SIob* iob = newIob();
  iob->addPrimitive(p);
  iob->connectPins(block_);
  addIobToNetGroups(groups_, iob);
}

void IobMapper::addFree(Primitive* p) {
  // The same buffer can arrive twice, once as a CBUF's refused partner and once in its own turn;
  // the set keeps it to one entry.
  if (inFree_.insert(p).second) free_.push_back(p);
}

void IobMapper::mapPull(Primitive* pull, Primitive* partner) {
  // The partner's IOB; failing that, the one already on the pull element's net.
  SObject* holder = partner != nullptr ? partner->holder() : nullptr;
  // A holder need not be an IOB: a CBUF with RSIGNAL sits in a global-net block, so the kind is
  // tested before the cast.
  SIob* iob = holder != nullptr && holder->isSIob() ? static_cast<SIob*>(holder) : nullptr;
  if (iob == nullptr && pull->inputNet(0) != nullptr) iob = iobOnPadNet(pull->inputNet(0));
  if (iob == nullptr) {
    reportMessage(Severity::Warning, MessageModule::Map, block_->describe(), kMsgProblemInMapping,
                  pull->name());
    fail();
    return;
  }
  iob->addPrimitive(pull);
  iob->connectPins(block_);
}

void IobMapper::fixGlobalInput(Primitive* ibuf, GlobalBlock* global) {
  // An existing LOC wins. This also stops a repeated entry for the same IBUF from attaching a
  // second constraint.
  if (ownConstraint(ibuf, ConstraintType::LOC) != nullptr) return;
  SpecialPin pin;
  // A signal without a special pin leaves the IBUF unconstrained, without a message.
  if (!global->signal().toSpecialPin(pin)) return;
  Side side = pin.dieSide();
  int position = pin.diePosition();
  if (!isOnDie(side, position)) return;
  auto* loc = new EdgeConstraint(ibuf, NamedType::PRIM, ConstraintType::LOC, side, position);
  loc->setOriginator(Originator::MAPPING);
  ConstraintManager& manager = block_->constraints();
  // A constraint the manager cannot attach is still owned here and must be deleted.
  if (manager.canAttach(loc))
    manager.attach(loc);
  else
    delete loc;
}

// Removes IOBs whose buffers were all refused. Each is taken out of the block before deletion, so
// that the direction loop in run does not reach it. sites_ and groups_ may still point to deleted
// IOBs, so nothing may look them up afterwards.
void IobMapper::dropEmptyIobs() {
  for (SIob* iob : made_) {
    if (iob->primitiveIterator().first() != nullptr) continue;
    block_->removeIob(iob);
    delete iob;
  }
}

}  // namespace

bool mapBlockIobs(Block* block, int& status) {
  IobMapper mapper(block, status);
  return mapper.run();
}

}  // namespace tw
