#include "design/phlay.h"

#include <unordered_set>

#include "design/block.h"
#include "design/sobject.h"
#include "device/aobject.h"
#include "device/phcoord.h"
#include "device/phobject.h"

namespace tw {

Layout::Layout(LayoutBlock* block) : block_(block), id_(block->takeLayoutId()) {}

Layout::~Layout() {
  while (Thing* reference = instanceRefs_.popHead()) delete reference;
}

String Layout::describe() const {
  return String::format("%s: Layout %s", block_->describe().c_str(), name().c_str());
}

void Layout::finishSetUp() { syncInstances(); }

void Layout::syncInstances() {
  if (instanceRefs_.count() == block_->instanceIterator().list()->count()) return;
  // Entries made earlier keep their positions; only the missing instances get one.
  std::unordered_set<const Instance*> present;
  TypedListIterator<InstanceRef> refs = instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    present.insert(ref->instance());
  TypedListIterator<Instance> it = block_->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
    if (present.count(instance) == 0) addInstanceRef(newInstanceRef(instance));
}

InstanceRef* Layout::newInstanceRef(Instance* instance) { return tw::newInstanceRef(instance); }

InstanceRef* Layout::instanceRefOf(const Instance* instance) const {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    if (ref->instance() == instance) return ref;
  return nullptr;
}

void Layout::addParent(Layout* parent) {
  if (parents_.findNode(parent) == nullptr) parents_.prepend(parent);
}

void Layout::linkSubLayouts() {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    ref->resolveLayout(this)->addParent(this);
}

bool Layout::findPlacement(const SObject* object, PhObject*& site) const {
  site = static_cast<PhObject*>(placements_.lookup(static_cast<int>(object->serial())));
  return site != nullptr;
}

void Layout::setPlacement(SObject* object, PhObject* site) {
  PhObject* old = nullptr;
  if (findPlacement(object, old)) old->clearMapped(object);
  *placements_.slot(static_cast<int>(object->serial())) = site;
}

bool Layout::instancePathAt(const PhCoord& coord, PtrList& path) {
  PhObject* site = topTile_ != nullptr ? topTile_->siteCreate(coord) : nullptr;
  SObject* object = nullptr;
  if (site == nullptr || !site->mappedObject(object)) return false;
  InstanceRef* ref = site->instanceRef();
  if (ref == nullptr) return true;
  path.append(ref);
  Layout* inner = ref->layout();
  if (inner == nullptr) return false;
  CoordPtr relative = coord.relativeTo(ref->position());
  return inner->instancePathAt(*relative, path);
}

// Nothing is copied into a layout's tiles yet, so there is nothing to take out.
int Layout::uninstantiate() { return 0; }

}  // namespace tw
