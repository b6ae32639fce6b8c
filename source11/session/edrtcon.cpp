// The ROUTE constraint that records a net's current routing.

#include "design/block.h"
#include "design/conman.h"
#include "design/constrnt.h"
#include "design/design.h"
#include "design/netobj.h"
#include "design/phlay.h"
#include "device/sdparse.h"
#include "router/laysinks.h"
#include "session/edsess.h"

namespace tw {

// Traces the existing connection from each sink's physical source to each of its pins and gathers
// the paths as entries of one constraint on the layout's block. The result is true only when that
// constraint was attached; an empty sink list, no traceable path or a refusal by the manager gives
// false.
bool CommandSession::generateRouteConstraint(Layout* layout, ConstraintType kind,
                                             const PtrList& sinks) {
  ListConstraint* constraint = nullptr;
  bool recorded = false;
  TypedListIterator<RouteSink> it(sinks);
  for (RouteSink* s = it.first(); s != nullptr; s = it.next()) {
    if (constraint == nullptr) {
      // The net comes from the first sink alone, so all sinks passed in must belong to that net.
      constraint = new ListConstraint(s->net(), NamedType::NET, kind);
      constraint->setOriginator(Originator::WORKBENCH);
      constraint->setLayout(layout);
    }
    PhOutput* source = s->physicalSource();
    if (source == nullptr) continue;
    RouteSinkIterator pins(s);
    for (PhInput* pin = pins.first(); pin != nullptr; pin = pins.next()) {
      // An undriven pin or a path that ends at another source traces nothing.
      auto* path = new PtrList;
      if (connectionPathDesignators(source, pin, *path)) {
        // The constraint keeps the path from here on; only a path that traced nothing is deleted
        // in this loop.
        constraint->addEntry(path);
        recorded = true;
      } else {
        delete path;
      }
    }
  }
  if (constraint == nullptr) return false;
  ConstraintManager& manager = layout->block()->constraints();
  if (recorded && manager.canAttach(constraint)) {
    manager.attach(constraint);
    if (Design* design = layout->block()->design()) design->setModified();
    return true;
  }
  // Attach was not reached, so the constraint still belongs to this method.
  delete constraint;
  return false;
}

}  // namespace tw
