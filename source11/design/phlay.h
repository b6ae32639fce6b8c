#pragma once
// Layout: one placement and routing of a LayoutBlock. Each layout owns its own device, a top
// tile whose tree creates the physical resources on demand, and records which logical
// object (function unit, IOB, pad, global-net block) sits on which site, where each
// instance of the block's sub-blocks is placed (one InstanceRef per instance), what the
// layout editor has selected, and how much is still unplaced here and inside the placed
// instances.
//
// Layouts form a second hierarchy beside the blocks: every layout knows the layouts that
// place an instance bound to it (its parents), and the unplaced counts flow up that
// hierarchy.
//
// Invariants:
// - An object is placed when, and only when, the placement table holds a site for its
//   serial number; that site then maps the object.
// - unplacedInsideCount is the sum of unplacedCount + unplacedInsideCount over the distinct
//   layouts that list this one among their parents.
// - userCount 0 means that no instance reference uses the layout.
//
// While a layout is prepared its tiles also hold copies of the contents of its placed
// instances (instantiation); instantiationCount counts the instantiations in force: one for
// the layout's own preparation plus one for each instantiation of a parent layout that
// places an instance bound to it. The copies are made when the count goes from 0 to 1 and
// removed when it returns to 0. Every edit of a layout that other layouts hold instantiated
// tears those instantiations down first.
//
// The operations are spread over the files of their concerns: phlay (the layout itself),
// edlayplc (placing and unplacing), layinst (preparation and instantiation), layext
// (extents and routing levels) and, with the configuration output, layimage (the device
// image).

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "design/instance.h"
#include "foundation/box.h"
#include "foundation/directn.h"
#include "foundation/indexmap.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class AObject;
class EnsembleManager;
class GlobalBlock;
class HighTile;
class LayoutBlock;
class Net;
class PhCoord;
class PhInput;
class PhObject;
class PhOutput;
class PtrArray;
class RouteOptions;
class RouteSink;
class SFu;
class SIob;
class SObject;
class SPad;
class TimingAnalyser;

class Layout : public ConstrainedThing {
public:
  // Takes its id from the block's layout counter; makes its top tile and its timing
  // analyser. Only LayoutBlock::createLayout makes layouts.
  explicit Layout(LayoutBlock* block);
  // Deletes its typed constraints, its route sinks, the timing working set, then the route
  // options, the analyser, the instance references, the top tile, the ensemble index and
  // the placement table.
  ~Layout() override;

  String describe() const override;   // "<block description>: Layout <name>"

  // The LAYOUT record of the block file (files/srlayout): the name, the instance entries,
  // then the top tile. Reading takes the block as context; the header writes the whole
  // record.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;

  // Gives the layout one entry per instance of its block: entries it has keep their
  // positions, missing instances get one, entries of instances the block no longer has
  // go (taken out of the tiles first). Once the layout has counted its unplaced items,
  // the counts follow.
  virtual void syncInstances();

  LayoutBlock* block() const { return block_; }
  int id() const { return id_; }
  // Completes a new layout, or one just read: the entries, the placement table, the
  // global-net blocks on their lines and the unplaced count.
  void finishSetUp();
  // Fills the placement table afresh from the sites of the top tile.
  void rebuildPlacementTable();

  // ---- the placement table ----
  // The site of a placed object; false (and null) for one that is not placed.
  bool findPlacement(const SObject* object, PhObject*& site) const;
  bool isPlaced(const SObject* object) const;
  bool hasPlacedObject(const SObject* object) const { return isPlaced(object); }
  // The site of an object that must be placed; an unplaced one is a fatal report.
  PhObject* placedObjectOf(const SObject* object) const;
  // Records the site of an object, or none; an object placed already lets go of its old
  // site first. Mapping the object onto the new site is the caller's step.
  void setPlacement(SObject* object, PhObject* site);

  // ---- placing and unplacing ----
  // Each first tears down the copies of this layout that the layouts above it hold, marks
  // the block modified and the device image stale when it changes something, and records
  // an undo record in the edit session when asked.
  // Places (or moves) a reference; false when its contents conflict with this layout's
  // tiles (reported, the reference stays unplaced, nothing recorded).
  bool placeInstance(InstanceRef* reference, const Point& position, bool record);
  // Always true; a reference that is not placed is left alone.
  bool unplaceInstance(InstanceRef* reference, bool record);
  // False for an object placed already (silently) and for every refusal of
  // canPlaceObject (reported).
  bool placeObject(SObject* object, const PhCoord& coord, bool record);
  // Always true; an unplaced object and a global-net block are left alone.
  bool unplaceObject(SObject* object, bool record);
  // Whether the object may go to the coordinate; every refusal is reported (ERROR, Place).
  // Only function-unit, IOB and pad coordinates may be asked.
  bool canPlaceObject(SObject* object, const PhCoord& coord);
  // Puts every global-net block without a site on the global line of its signal.
  void placeGlobalBlocks();
  void attachDriver(PhInput* input, PhOutput* driver, bool record);
  void detachDriver(PhInput* input, PhOutput* driver, bool record);

  // ---- instances and parents ----
  InstanceRef* newInstanceRef(Instance* instance);
  void addInstanceRef(InstanceRef* reference) { instanceRefs_.append(reference); }
  void removeInstanceRef(InstanceRef* reference) { instanceRefs_.remove(reference); }
  // Takes an entry out of the layout for good: out of the tiles and the counts, its layout no
  // longer a child of this one unless another entry binds it; then deletes it.
  void dropInstanceRef(InstanceRef* reference);
  InstanceRef* instanceRefOf(const Instance* instance) const;
  bool isInstancePlaced(const Instance* instance) const;
  Instance* findBlockInstance(const String& name) const;
  // The parent is listed once, newest first; its inside count takes this layout's counts.
  void addParent(Layout* parent);
  void removeParent(Layout* parent);
  // Resolves every entry's layout with this layout as its parent.
  void linkSubLayouts();
  void addUser() { ++userCount_; }
  bool isUnused() const { return userCount_ == 0; }
  int userCount() const { return userCount_; }
  TypedListIterator<InstanceRef> instanceIterator() const {
    return TypedListIterator<InstanceRef>(instanceRefs_);
  }
  TypedListIterator<Layout> parentIterator() const { return TypedListIterator<Layout>(parents_); }

  // ---- unplaced counts ----
  // Counts the unplaced references, function units, IOBs and pads (global-net blocks never
  // count); both counters must be 0 before.
  void recountUnplaced();
  void adjustUnplaced(int delta);
  void adjustUnplacedInside(int delta);
  int unplacedCount() const { return unplacedCount_; }
  int unplacedInsideCount() const { return unplacedInsideCount_; }
  // Visits the layouts of the references first, then adds this layout to a (unplaced items
  // of its own), b (inside only) or c (complete); a layout bound to several instances counts
  // once per instance.
  void countLayoutStates(int& a, int& b, int& c);

  // ---- selection (the layout editor's) ----
  bool isSelected(const SObject* object) const;
  void select(SObject* object);
  void deselect(SObject* object);
  bool isInstanceSelected(const InstanceRef* reference) const;
  void selectInstance(InstanceRef* reference);
  void deselectInstance(InstanceRef* reference);
  bool isSinkSelected(const RouteSink* sink) const;
  void selectSink(RouteSink* sink);
  void deselectSink(RouteSink* sink);
  // 3 the selected function units, IOBs and pads; 4 the selected references; 1 both; 2 the
  // selected route sinks; any other mode 0.
  int countSelected(int mode);

  // ---- preparation and instantiation ----
  // Answer the worst status of their steps: 0 done, 2 an instance was unplaced because of a
  // conflict, 3 removing contents found a problem.
  int instantiate();
  int instantiateInstance(InstanceRef* reference);
  int uninstantiate();
  int uninstantiateInstance(InstanceRef* reference);
  int uninstantiateWithParents();
  int uninstantiateParents();
  int instantiationCount() const { return instantiationCount_; }
  bool isPrepared() const { return prepared_; }
  void markPrepared() { prepared_ = true; }
  void clearPrepared() { prepared_ = false; }

  // ---- extents and routing levels (the boxes given are added to) ----
  bool contentsExtent(Box& box, bool all);
  bool usedCellExtent(Box& box);
  bool routingExtent(Box& box);
  bool selectionExtent(Box& box, bool withRoutes);
  bool usedRoutingLevels(Level& x, Level& y);
  // 0 the contents moved by the offset would straddle a block boundary of a wire length
  // they use, 1 they fit, 2 the layout is empty.
  int fitsLevelGrid(const Point& offset);
  // Appends the references from the outermost to the innermost one that holds the object
  // at the coordinate; false when no object is mapped there.
  bool instancePathAt(const PhCoord& coord, PtrList& path);

  // ---- the device ----
  HighTile* topTile() const { return topTile_.get(); }
  // The top tile as a tile object; a stand-in tile replaces it where one was set.
  AObject* topTileObject() const;
  void setTopTileObject(AObject* tile) { tileObject_ = tile; }
  // The configured image of the whole chip, rebuilt first when stale.
  HighTile* deviceImage();
  // Rebuilds a stale device image from the top tile.
  void buildTopTile();
  bool isImageStale() const { return imageStale_; }
  // Marks only the device image stale (not the block modified): after work that left
  // temporary changes in the image, such as a configuration run.
  void markImageStale() { imageStale_ = true; }
  // How many times the image was rebuilt: one rebuild per change.
  int imageBuildCount() const { return imageBuildCount_; }
  // The inputs (their descriptions) that the last rebuild left receiving an inverted signal
  // it could not make up for: while there are any, the image does not implement the netlist.
  const std::vector<String>& uncompensatedInversions() const { return uncompensated_; }
  void setUncompensatedInversions(std::vector<String> inputs) {
    uncompensated_ = std::move(inputs);
  }
  // Marks the block modified and the device image stale: every change of placement or
  // routing does.
  void markModified();
  void markHighlighted() { highlighted_ = true; }
  void clearHighlighted() { highlighted_ = false; }
  bool isHighlighted() const { return highlighted_; }
  bool simplePlace() const { return simplePlace_; }
  void setSimplePlace(bool on) { simplePlace_ = on; }
  // The editor's count of unrouted connections.
  bool unroutedCount(int& count) const {
    count = unroutedCount_;
    return unroutedCountValid_;
  }
  void setUnroutedCount(int count) {
    unroutedCount_ = count;
    unroutedCountValid_ = true;
  }
  // The count is no longer shown (no connections drawn).
  void clearUnroutedCount() { unroutedCountValid_ = false; }

  // ---- owned helpers ----
  // Null until first asked for (routeOptionsOf).
  RouteOptions* routeOptions() const { return routeOptions_; }
  void adoptRouteOptions(RouteOptions* options);
  // Null until the route-sink cache is first built.
  EnsembleManager* ensemble() const { return ensemble_; }
  void adoptEnsemble(EnsembleManager* ensemble);
  TimingAnalyser* timingAnalyser() const { return timingAnalyser_; }
  // Deletes the timing working set and the device image, which becomes stale.
  void clearTimingWorkingSet();
  // Raised each time a working set is deleted: a window that holds found paths compares it
  // with the value it saw to know whether its paths still exist.
  int timingGeneration() const { return timingGeneration_; }
  PtrList& timingItems() { return timingItems_; }
  // The found timing paths in list order (slowest first after an analysis).
  ListIterator timingPathIterator() const { return ListIterator(timingItems_); }
  int timingPathCount() const { return timingItems_.count(); }
  PtrArray* timingArray() const { return timingArray_; }
  void setTimingArray(PtrArray* array, int count);

  // The site of a path start or end named as the timing analyser's filters name them: an
  // IOB, then a primitive inside a function unit; a name holding the separator reaches
  // into a placed instance ("inst\\reg", the site in the instance's layout translated by its
  // position) or names a function unit. Null for anything unplaced or not found.
  PhObject* findSiteByName(const String& name, char separator);

  // ---- the block's lists ----
  TypedListIterator<Net> netIterator() const;
  TypedListIterator<Port> portIterator() const;
  TypedListIterator<SFu> functionUnitIterator() const;
  TypedListIterator<SIob> iobIterator() const;
  TypedListIterator<SPad> padIterator() const;
  TypedListIterator<GlobalBlock> globalBlockIterator() const;

private:
  friend TypedListIterator<SObject> selectedItemsOf(const Layout* layout);

  // The operations of the placement commands.
  void recordObject(SObject* object, const PhCoord& coord, bool placed);
  void recordInstance(InstanceRef* reference, bool placed);
  void recordConnection(PhInput* input, PhOutput* driver, bool placed);
  void beginEdit();
  // Whether an entry is bound to the layout.
  bool bindsLayout(const Layout* layout) const;

  // The selected objects in the order they were selected, and each one's node in that list
  // (membership without a search).
  PtrList selection_;
  std::unordered_map<const SObject*, ListNode*> selectedNodes_;
  PtrList instanceRefs_;
  PtrList timingItems_;
  PtrList parents_;
  std::unique_ptr<IndexRangeMap> placements_;
  LayoutBlock* block_;
  RouteOptions* routeOptions_ = nullptr;
  TimingAnalyser* timingAnalyser_ = nullptr;
  EnsembleManager* ensemble_ = nullptr;
  std::unique_ptr<HighTile> topTile_;
  std::unique_ptr<HighTile> deviceImage_;
  std::vector<String> uncompensated_;
  PtrArray* timingArray_ = nullptr;
  AObject* tileObject_ = nullptr;
  int timingCount_ = 0;
  int id_;
  int instantiationCount_ = 0;
  int userCount_ = 0;
  int unroutedCount_ = 0;
  int unplacedCount_ = 0;
  int unplacedInsideCount_ = 0;
  int imageBuildCount_ = 0;
  int timingGeneration_ = 0;
  bool highlighted_ = false;
  bool imageStale_ = true;
  bool simplePlace_ = false;
  bool prepared_ = false;
  bool unroutedCountValid_ = false;
  bool counted_ = false;   // recountUnplaced has run
};

// Makes the layout's device complete before an operation that needs it: instantiates its
// placed sub-layouts into its tiles, then cleans its routing when edits inside asked for
// it. Answers 0 when the layout was prepared already.
int prepareLayout(Layout* layout);

// 1 when the layout has unplaced items of its own, else 2 when the layouts of its
// instances have, else 3.
int layoutState(const Layout* layout);
// Nothing left unplaced here or inside: layoutState 3.
bool isLayoutComplete(const Layout* layout);

// The layout's selected function units, IOBs and pads, in the order they were selected.
TypedListIterator<SObject> selectedItemsOf(const Layout* layout);

}  // namespace tw
