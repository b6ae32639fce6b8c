// Preparing a layout: copying (instantiating) the contents of the layout bound to each
// placed instance into the parent's tiles at the instance's position, recursively down the
// hierarchy, and tearing those copies down again before a layout that is copied somewhere
// is edited. The copying is the layout transfer; this file decides when it happens and
// keeps the counts.
//
// Preparing T, which places A, which places B (all counts 0): T's count becomes 1; A is
// instantiated for T (count 1) and copies B (count 1) into its tiles; then A's tiles, now
// holding B, are copied into T's. A second layout U placing A raises A's and B's counts to
// 2 and copies only A's tiles into U's.

#include <algorithm>

#include "design/layserv.h"
#include "design/phlay.h"
#include "device/hightile.h"
#include "device/laytrans.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

int prepareLayout(Layout* layout) {
  if (layout->isPrepared()) return 0;
  int status = layout->instantiate();
  layout->markPrepared();
  layoutServices().prepareRouting(layout);
  return status;
}

int Layout::instantiate() {
  ++instantiationCount_;
  int status = 0;
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    if (ref->isPlaced()) status = std::max(status, instantiateInstance(ref));
  return status;
}

int Layout::instantiateInstance(InstanceRef* reference) {
  Layout* bound = reference->resolveLayout(this);
  int s0 = bound->instantiate();
  // Tiles instantiated before already hold their instances' contents.
  if (instantiationCount_ != 1) return s0;
  TransferContext context(topTile(), reference, false);
  if (bound->topTile()->transfer(context) == 0) {
    context.checkOnly = false;
    bound->topTile()->transfer(context);
    return s0;
  }
  reportMessage(Severity::Info, MessageModule::Place, describe(), kMsgPlacementConflictUnplace,
                reference->describe());
  layoutServices().unrouteInstance(this, reference->instance());
  bound->uninstantiate();
  reference->clearPosition();
  adjustUnplaced(1);
  layoutServices().markNeedsPreparation(this);
  return std::max(s0, 2);
}

int Layout::uninstantiate() {
  int status = 0;
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    if (ref->isPlaced()) status = std::max(status, uninstantiateInstance(ref));
  // An instantiation that was never made is not taken back.
  if (instantiationCount_ > 0) --instantiationCount_;
  if (instantiationCount_ == 0) prepared_ = false;
  return status;
}

int Layout::uninstantiateInstance(InstanceRef* reference) {
  Layout* bound = reference->resolveLayout(this);
  int status = 0;
  if (instantiationCount_ == 1) {
    TransferContext context(topTile(), reference, true);
    if (bound->topTile()->transfer(context) == 0) {
      context.checkOnly = false;
      bound->topTile()->transfer(context);
    } else {
      status = 3;
    }
  }
  return std::max(status, bound->uninstantiate());
}

int Layout::uninstantiateWithParents() {
  int status = 0;
  TypedListIterator<Layout> it = parentIterator();
  for (Layout* parent = it.first(); parent != nullptr; parent = it.next())
    status = std::max(status, parent->uninstantiateWithParents());
  if (prepared_) status = std::max(status, uninstantiate());
  return status;
}

int Layout::uninstantiateParents() {
  int status = 0;
  TypedListIterator<Layout> it = parentIterator();
  for (Layout* parent = it.first(); parent != nullptr; parent = it.next())
    status = std::max(status, parent->uninstantiateWithParents());
  return status;
}

}  // namespace tw
