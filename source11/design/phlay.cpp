/*
 * Keeps one layout of a block in step with that block: an entry for each instance, a table from
 * object serial to site, the selection, and counts of what is still unplaced. Changes to the
 * counts run upward through the parent links, so each layout knows both its own unplaced items and
 * those inside its sub-layouts, and layoutState is read from these two numbers. Routing and timing
 * work goes through the installed LayoutServices, which must be set before a layout is made. In
 * set-up, finishSetUp brings entries and table up to date before anything is counted.
 */
#include "design/phlay.h"

#include <unordered_set>

#include "design/block.h"
#include "design/conman.h"
#include "design/ensmngr.h"
#include "design/layserv.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "device/phcoord.h"
#include "device/hightile.h"
#include "device/phobject.h"
#include "foundation/array.h"
#include "foundation/util.h"

namespace tw {

namespace {
// Shared by all layouts and not owned: setLayoutServices just replaces the pointer, so the object
// must outlive every layout that still calls on it.
LayoutServices* theServices = nullptr;
}  // namespace

LayoutServices& layoutServices() {
  if (theServices == nullptr) TW_FATAL();
  return *theServices;
}

void setLayoutServices(LayoutServices* services) { theServices = services; }

Layout::Layout(LayoutBlock* block)
    : placements_(std::make_unique<IndexRangeMap>()), block_(block), id_(block->takeLayoutId()) {
  topTile_ = std::make_unique<HighTile>(this);
  // The analyser receives a layout still under construction; the top tile exists by now, the
  // instance entries do not.
  timingAnalyser_ = layoutServices().makeTimingAnalyser(this);
}

Layout::~Layout() {
  block_->constraints().deleteAllOf(this);
  // The connection cache goes first; one never counted holds nothing.
  if (ensemble_ != nullptr && !ensemble_->isSinkCountStale()) ensemble_->clearSinks();
  // The timing items, the route options and the analyser go while the instance entries and the
  // tiles still stand; those are taken down afterwards.
  clearTimingWorkingSet();
  layoutServices().deleteRouteOptions(routeOptions_);
  layoutServices().deleteTimingAnalyser(timingAnalyser_);
  while (Thing* reference = instanceRefs_.popHead()) delete reference;
  topTile_.reset();
  delete ensemble_;
  placements_.reset();
}

String Layout::describe() const {
  return String::format("%s: Layout %s", block_->describe().c_str(), name().c_str());
}

// ---- set-up ------------------------------------------------------------------------------

void Layout::finishSetUp() {
  // The order matters: recountUnplaced asks the entries and the placement table, so both must be
  // ready. counted_ is still false on a first set-up, so syncInstances leaves the counts alone and
  // the recount takes in the new entries once.
  syncInstances();
  rebuildPlacementTable();
  placeGlobalBlocks();
  recountUnplaced();
}

void Layout::syncInstances() {
  // Entries made earlier keep their positions; only the missing instances get one, and the
  // entries of instances that left the block (or a second entry of one) go. Once the layout
  // has counted its unplaced items, the counts follow.
  std::unordered_set<const Instance*> wanted;
  TypedListIterator<Instance> it = block_->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
    wanted.insert(instance);
  std::unordered_set<const Instance*> present;
  TypedListIterator<InstanceRef> refs = instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr;) {
    // The insert fails for an instance already seen, which is how a second entry for it is
    // recognised and dropped.
    if (wanted.count(ref->instance()) != 0 && present.insert(ref->instance()).second) {
      ref = refs.next();
      continue;
    }
    InstanceRef* gone = ref;
    // The walk moves on before the entry is dropped, because dropping removes it from the list
    // being walked.
    ref = refs.next();
    dropInstanceRef(gone);
  }
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    if (present.count(instance) != 0) continue;
    addInstanceRef(newInstanceRef(instance));
    // A new entry starts out unplaced. Before the first count this is skipped, or recountUnplaced
    // would count the entry again.
    if (counted_) adjustUnplaced(1);
  }
}

void Layout::dropInstanceRef(InstanceRef* reference) {
  if (counted_) {
    // Out of the tiles and out of the count of unplaced entries.
    unplaceInstance(reference, false);
    adjustUnplaced(-1);
  }
  instanceRefs_.remove(reference);
  // The entry has left the list by now, so bindsLayout looks at the others only. Several instances
  // can share one sub-layout but have a single parent link between them, which goes with the last
  // of them.
  if (Layout* bound = reference->layout(); bound != nullptr && !bindsLayout(bound))
    bound->removeParent(this);
  delete reference;
}

bool Layout::bindsLayout(const Layout* layout) const {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    if (ref->layout() == layout) return true;
  return false;
}

void Layout::rebuildPlacementTable() {
  std::unique_ptr<Iterator> objects(block_->sobjectIterator());
  // With no objects in the block there is nothing to look up, and the present table is kept.
  if (objects->first() == nullptr) return;
  placements_ = std::make_unique<IndexRangeMap>();
  std::unique_ptr<Iterator> sites = topTile_->newSiteIterator();
  for (Thing* item = sites->first(); item != nullptr; item = sites->next()) {
    auto* site = static_cast<PhObject*>(item);
    SObject* object = nullptr;
    // A site that stands for one inside a placed instance holds no object of this block.
    if (site->mappedObject(object) && !site->hasInstanceRef())
      *placements_->slot(static_cast<int>(object->serial())) = site;
  }
}

// ---- the placement table -----------------------------------------------------------------

bool Layout::findPlacement(const SObject* object, PhObject*& site) const {
  // An object without an entry gives a null site, so site is overwritten even when the answer is
  // false.
  site = static_cast<PhObject*>(placements_->lookup(static_cast<int>(object->serial())));
  return site != nullptr;
}

bool Layout::isPlaced(const SObject* object) const {
  PhObject* site = nullptr;
  return findPlacement(object, site);
}

// For objects known to be placed; an unplaced one is fatal, so ask isPlaced or findPlacement
// first.
PhObject* Layout::placedObjectOf(const SObject* object) const {
  PhObject* site = nullptr;
  if (!findPlacement(object, site)) fatalError("phlay", 292);
  return site;
}

// The earlier site forgets the object, or two sites would claim it. The new site's own record of
// the object and the unplaced counts are not touched here, so the caller has to keep them in step.
void Layout::setPlacement(SObject* object, PhObject* site) {
  PhObject* old = nullptr;
  if (findPlacement(object, old)) old->clearMapped(object);
  noteLayoutEdit();
  *placements_->slot(static_cast<int>(object->serial())) = site;
}

// ---- instances and parents ---------------------------------------------------------------

InstanceRef* Layout::newInstanceRef(Instance* instance) { return tw::newInstanceRef(instance); }

InstanceRef* Layout::instanceRefOf(const Instance* instance) const {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    if (ref->instance() == instance) return ref;
  return nullptr;
}

bool Layout::isInstancePlaced(const Instance* instance) const {
  InstanceRef* ref = instanceRefOf(instance);
  return ref != nullptr && ref->isPlaced();
}

Instance* Layout::findBlockInstance(const String& name) const {
  TypedListIterator<Instance> it = block_->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
    if (instance->name() == name) return instance;
  return nullptr;
}

void Layout::addParent(Layout* parent) {
  // One link per parent, however many of its instances use this layout; a second link would add
  // the counts twice.
  if (parents_.findNode(parent) != nullptr) return;
  parents_.prepend(parent);
  // The parent takes over everything open at or below this layout: with 2 unplaced here and 3
  // further inside, its inside count rises by 5, and so do those of its own parents.
  parent->adjustUnplacedInside(unplacedCount_ + unplacedInsideCount_);
}

// Takes back what addParent gave. This balances because each later change of either count was
// passed to the parent as well.
void Layout::removeParent(Layout* parent) {
  if (parents_.remove(parent) == nullptr) return;
  parent->adjustUnplacedInside(-(unplacedCount_ + unplacedInsideCount_));
}

void Layout::linkSubLayouts() {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    ref->resolveLayout(this)->addParent(this);
}

// ---- unplaced counts ---------------------------------------------------------------------

void Layout::recountUnplaced() {
  int count = 0;
  TypedListIterator<InstanceRef> refs = instanceIterator();
  for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
    if (!ref->isPlaced()) ++count;
  TypedListIterator<SFu> fus = functionUnitIterator();
  for (SFu* fu = fus.first(); fu != nullptr; fu = fus.next())
    if (!isPlaced(fu)) ++count;
  TypedListIterator<SIob> iobs = iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
    if (!isPlaced(iob)) ++count;
  TypedListIterator<SPad> pads = padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
    if (!isPlaced(pad)) ++count;
  // Goes in as a change on top of the present count, which is expected to be zero here, so that
  // parents already linked receive it too. Later syncs adjust the counts themselves once counted_
  // is set.
  adjustUnplaced(count);
  counted_ = true;
}

// An item unplaced in this layout is an item inside for each parent, so the same change goes up as
// an inside change. A placement passes -1, which also has the route order checked afresh.
void Layout::adjustUnplaced(int delta) {
  unplacedCount_ += delta;
  if (delta < 0) layoutServices().uncheckRouteOrder(this);
  TypedListIterator<Layout> it = parentIterator();
  for (Layout* parent = it.first(); parent != nullptr; parent = it.next())
    parent->adjustUnplacedInside(delta);
}

void Layout::adjustUnplacedInside(int delta) {
  unplacedInsideCount_ += delta;
  if (delta < 0) layoutServices().uncheckRouteOrder(this);
  if (delta > 0) layoutServices().markNeedsPreparation(this);
  // The change travels along every parent link. If A sits in B and C, and both sit in D, then D
  // receives it twice, matching the sum addParent builds up. The links must form no cycle, or this
  // would not end.
  TypedListIterator<Layout> it = parentIterator();
  for (Layout* parent = it.first(); parent != nullptr; parent = it.next())
    parent->adjustUnplacedInside(delta);
}

// The layout's own items come first: 1 unplaced here with 4 inside gives 1, none here with 4
// inside gives 2, and none at all gives 3.
int layoutState(const Layout* layout) {
  if (layout->unplacedCount() > 0) return 1;
  if (layout->unplacedInsideCount() > 0) return 2;
  return 3;
}

bool isLayoutComplete(const Layout* layout) { return layoutState(layout) == 3; }

// Adds to the three counters, so the caller sets them to zero first. A sub-layout is visited once
// for each instance entry, so one used by two instances counts twice.
void Layout::countLayoutStates(int& a, int& b, int& c) {
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* ref = it.first(); ref != nullptr; ref = it.next())
    ref->resolveLayout(this)->countLayoutStates(a, b, c);
  switch (layoutState(this)) {
    case 1: ++a; break;
    case 2: ++b; break;
    default: ++c; break;
  }
}

// ---- selection ---------------------------------------------------------------------------

bool Layout::isSelected(const SObject* object) const {
  return selectedNodes_.count(object) != 0;
}

// The list keeps the order of selection and the map remembers each object's node, so deselect can
// unlink it without a walk. Both must change together.
void Layout::select(SObject* object) {
  if (isSelected(object)) return;
  selection_.append(object);
  selectedNodes_.emplace(object, selection_.tailNode());
}

void Layout::deselect(SObject* object) {
  auto found = selectedNodes_.find(object);
  if (found == selectedNodes_.end()) return;
  selection_.unlink(found->second);
  selectedNodes_.erase(found);
}

TypedListIterator<SObject> selectedItemsOf(const Layout* layout) {
  return TypedListIterator<SObject>(layout->selection_);
}

// Instances carry their selected flag in their own entry and sinks theirs behind the services;
// only logical objects are held in selection_.
bool Layout::isInstanceSelected(const InstanceRef* reference) const {
  return reference->isSelected();
}
void Layout::selectInstance(InstanceRef* reference) { reference->select(); }
void Layout::deselectInstance(InstanceRef* reference) { reference->deselect(); }
bool Layout::isSinkSelected(const RouteSink* sink) const {
  return layoutServices().isSinkSelected(sink);
}
void Layout::selectSink(RouteSink* sink) { layoutServices().selectSink(sink, true); }
void Layout::deselectSink(RouteSink* sink) { layoutServices().selectSink(sink, false); }

// Mode 1 counts objects and instances, 3 objects only, 4 instances only and 2 the connections;
// another mode gives 0. Objects here means function units, IO blocks and pads, so a selected
// object of another sort is not counted.
int Layout::countSelected(int mode) {
  int count = 0;
  if (mode == 1 || mode == 3) {
    TypedListIterator<SFu> fus = functionUnitIterator();
    for (SFu* fu = fus.first(); fu != nullptr; fu = fus.next())
      if (isSelected(fu)) ++count;
    TypedListIterator<SIob> iobs = iobIterator();
    for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next())
      if (isSelected(iob)) ++count;
    TypedListIterator<SPad> pads = padIterator();
    for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next())
      if (isSelected(pad)) ++count;
  }
  if (mode == 1 || mode == 4) {
    TypedListIterator<InstanceRef> refs = instanceIterator();
    for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
      if (ref->isSelected()) ++count;
  }
  if (mode == 2) count = layoutServices().countSelectedSinks(this);
  return count;
}

// ---- the device --------------------------------------------------------------------------

AObject* Layout::topTileObject() const {
  // A tile object set in tileObject_ takes precedence over the layout's own top tile.
  if (tileObject_ != nullptr) return tileObject_;
  return topTile_.get();
}

// The image is rebuilt on demand: edits only set imageStale_, so a run of them costs one rebuild
// at the next call.
HighTile* Layout::deviceImage() {
  if (imageStale_) buildTopTile();
  return deviceImage_.get();
}

void Layout::markModified() {
  block_->setModified();
  imageStale_ = true;
}

// ---- owned helpers -----------------------------------------------------------------------

void Layout::adoptRouteOptions(RouteOptions* options) {
  // Handing in the options already held must change nothing; without this test they would be
  // deleted and then kept.
  if (options == routeOptions_) return;
  layoutServices().deleteRouteOptions(routeOptions_);
  routeOptions_ = options;
}

void Layout::adoptEnsemble(EnsembleManager* ensemble) {
  if (ensemble == ensemble_) return;
  delete ensemble_;
  ensemble_ = ensemble;
}

// The array and its items pass to the layout, and clearTimingWorkingSet deletes them. An earlier
// set has to be cleared first, since this only overwrites the pointer.
void Layout::setTimingArray(PtrArray* array, int count) {
  timingArray_ = array;
  timingCount_ = count;
}

void Layout::clearTimingWorkingSet() {
  // Without an array nothing happens at all: the generation stays as it is and the device image is
  // kept.
  if (timingArray_ == nullptr) return;
  timingItems_.deleteAll();
  for (int i = 0; i < timingArray_->count(); ++i) delete (*timingArray_)[i];
  delete timingArray_;
  timingArray_ = nullptr;
  timingCount_ = 0;
  ++timingGeneration_;
  // The device image goes with the working set, and the stale mark makes deviceImage build a new
  // one instead of returning null.
  deviceImage_.reset();
  imageStale_ = true;
}

// The first kind of object that matches the name decides: an IO block found but not placed gives
// null, and no other kind is tried.
PhObject* Layout::findSiteByName(const String& name, char separator) {
  auto siteOf = [this](const SObject* object) -> PhObject* {
    return isPlaced(object) ? placedObjectOf(object) : nullptr;
  };
  if (SIob* iob = block_->findIob(name)) return siteOf(iob);
  // A primitive outside a function unit (an IO buffer) is looked for no further as one.
  if (Primitive* primitive = block_->findPrimitive(name))
    if (SFu* unit = primitive->functionUnit()) return siteOf(unit);
  String head, tail;
  if (!name.split(head, separator, tail)) return nullptr;
  if (Instance* instance = findBlockInstance(head)) {
    InstanceRef* reference = instanceRefOf(instance);
    if (!isInstancePlaced(instance) || reference == nullptr || reference->layout() == nullptr)
      return nullptr;
    // The rest of the name is looked up inside the sub-layout, whose coordinates are its own.
    // Shifting the site by the instance's position gives the place in this layout, and each level
    // of nesting adds its own shift. Null comes back when the shift fails.
    PhObject* inner = reference->layout()->findSiteByName(tail, separator);
    if (inner == nullptr) return nullptr;
    bool ok = false;
    CoordPtr moved = inner->constCoord()->translated(reference->position(), false, ok);
    if (!ok) return nullptr;
    return topTileObject()->siteAt(*moved);
  }
  // The head names no instance, so the separator may be part of a function unit's name; the whole
  // name is tried, not the tail.
  SFu* unit = block_->findFunctionUnit(name);
  return unit != nullptr ? siteOf(unit) : nullptr;
}

// ---- the block's lists -------------------------------------------------------------------

TypedListIterator<Net> Layout::netIterator() const { return block_->netIterator(); }
// These lists belong to the block, so its layouts share the same objects; a layout holds only
// their placement.
TypedListIterator<Port> Layout::portIterator() const { return block_->portIterator(); }
TypedListIterator<SFu> Layout::functionUnitIterator() const {
  return block_->functionUnitIterator();
}
TypedListIterator<SIob> Layout::iobIterator() const { return block_->iobIterator(); }
TypedListIterator<SPad> Layout::padIterator() const { return block_->padIterator(); }
TypedListIterator<GlobalBlock> Layout::globalBlockIterator() const {
  return block_->globalBlockIterator();
}

// Looks at the direct source only: a net driven through an instance connection answers false,
// whatever drives it inside the instance.
bool Net::isDrivenByGlobalBlock() const {
  return source_ != nullptr && source_->kind() == kPinEndpoint && source_->sobject() != nullptr &&
         source_->sobject()->isGlobalBlock();
}

}  // namespace tw
