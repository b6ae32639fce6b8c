/*
 * Prepares a block's global nets in two steps that must run in this order. Free constant
 * primitives first join the ZERO or ONE global-net block, which may be created on the way; then
 * the nets at the pins of all global-net blocks get their RTTOP constraint, so that blocks just
 * created are covered too. A second run adds nothing twice, because held primitives and nets that
 * already have the constraint are passed over.
 */
#include "placer/pglobnet.h"

#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/globsig.h"
#include "design/netobj.h"
#include "design/sglobal.h"
#include "design/sprim.h"

namespace tw {

namespace {

// A constant fixed to a place of its own keeps its own site.
bool staysOutsideGlobalLines(const Primitive* primitive) {
  return primitive->findOwnConstraint(ConstraintType::PRESERVE, nullptr, nullptr) != nullptr ||
         primitive->findOwnConstraint(ConstraintType::LOC, nullptr, nullptr) != nullptr ||
         primitive->findOwnConstraint(ConstraintType::RLOC, nullptr, nullptr) != nullptr;
}

void markRouteAtTop(Block* block, Net* net) {
  // An unconnected pin gives a null net. The test for an existing constraint also covers a net
  // that reaches several global pins: the first pin marks it and the others find the mark.
  if (net == nullptr || net->findOwnConstraint(ConstraintType::RTTOP, nullptr, nullptr) != nullptr)
    return;
  auto* rttop =
      new FlagConstraint(net, NamedType(NamedType::NET), ConstraintType(ConstraintType::RTTOP));
  rttop->setOriginator(Originator(Originator::MAPPING));
  ConstraintManager& manager = block->constraints();
  // A constraint the manager refuses has no owner, so it is deleted here.
  if (manager.canAttach(rttop))
    manager.attach(rttop);
  else
    delete rttop;
}

}  // namespace

bool attachConstantPrimitives(Block* block) {
  // Taken first: making a global-net block must not disturb the walk.
  std::vector<Primitive*> constants;
  TypedListIterator<Primitive> it = block->primitiveIterator();
  for (Primitive* p = it.first(); p != nullptr; p = it.next()) {
    ElementType type = p->elementType();
    if ((type == ElementType::ZERO || type == ElementType::ONE) && p->holder() == nullptr &&
        !staysOutsideGlobalLines(p))
      constants.push_back(p);
  }
  for (Primitive* p : constants) {
    int signal = p->elementType() == ElementType::ZERO ? GlobalSignal::GLOBAL_ZERO
                                                       : GlobalSignal::GLOBAL_ONE;
    block->globalBlockFor(signal)->addMember(p);
  }
  return !constants.empty();
}

void markGlobalNetsRouteAtTop(Block* block) {
  TypedListIterator<GlobalBlock> globals = block->globalBlockIterator();
  for (GlobalBlock* g = globals.first(); g != nullptr; g = globals.next()) {
    for (int pin = 0; pin < g->inputCount(); ++pin) markRouteAtTop(block, g->inputNet(pin));
    for (int pin = 0; pin < g->outputCount(); ++pin) markRouteAtTop(block, g->outputNet(pin));
  }
}

bool mapGlobalNets(Block* block, int& status) {
  attachConstantPrimitives(block);
  markGlobalNetsRouteAtTop(block);
  // Neither step writes status; the answer reflects what earlier passes left in it.
  return status < kStatusError;
}

}  // namespace tw
