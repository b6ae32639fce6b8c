#pragma once
// Layout: one placement and routing of a LayoutBlock. It holds one instance reference per
// instance of its block and knows the layouts that place an instance bound to it (its
// parents).
//
// Only what blocks and instance references need so far; placements, tiles, unplaced counts
// and the LAYOUT record come with the layouts themselves.

#include "design/instance.h"
#include "foundation/indexmap.h"
#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class AObject;
class LayoutBlock;
class PhCoord;
class PhObject;
class SObject;

class Layout : public ConstrainedThing {
public:
  // Takes its id from the block's layout counter.
  explicit Layout(LayoutBlock* block);
  // Deletes its instance references.
  ~Layout() override;

  String describe() const override;   // "<block description>: Layout <name>"

  // Gives the layout one entry per instance of its block, keeping the entries it has.
  virtual void syncInstances();

  LayoutBlock* block() const { return block_; }
  int id() const { return id_; }
  // Completes a new layout, or one just read.
  void finishSetUp();

  InstanceRef* newInstanceRef(Instance* instance);
  void addInstanceRef(InstanceRef* reference) { instanceRefs_.append(reference); }
  void removeInstanceRef(InstanceRef* reference) { instanceRefs_.remove(reference); }
  InstanceRef* instanceRefOf(const Instance* instance) const;
  // The parent is listed once, newest first.
  void addParent(Layout* parent);
  void removeParent(Layout* parent) { parents_.remove(parent); }
  // Resolves every entry's layout with this layout as its parent.
  void linkSubLayouts();
  // Prepared: the contents of the placed sub-layouts are copied into this layout's tiles.
  bool isPrepared() const { return prepared_; }
  void clearPrepared() { prepared_ = false; }
  // Takes those copies out again; answers a status (0 done).
  int uninstantiate();
  void addUser() { ++userCount_; }
  bool isUnused() const { return userCount_ == 0; }
  int userCount() const { return userCount_; }

  TypedListIterator<InstanceRef> instanceIterator() const {
    return TypedListIterator<InstanceRef>(instanceRefs_);
  }
  TypedListIterator<Layout> parentIterator() const { return TypedListIterator<Layout>(parents_); }

  // The tile-object interface of the layout's top tile, through which its sites are found;
  // null until the tile tree has been built.
  AObject* topTileObject() const { return topTile_; }
  void setTopTileObject(AObject* tile) { topTile_ = tile; }

  // The placement table: on which site each logical object of the block is placed, by its
  // serial number. findPlacement answers false for an object that is not placed.
  bool findPlacement(const SObject* object, PhObject*& site) const;
  // Records the site of an object, or none; an object placed already lets go of its old
  // site first. Mapping the object onto the new site is the caller's step.
  void setPlacement(SObject* object, PhObject* site);
  // The instance references placed over a site, appended from the outermost to the one
  // whose layout holds the site's object; false when the site maps no object (the site is
  // made when absent).
  bool instancePathAt(const PhCoord& coord, PtrList& path);

private:
  PtrList instanceRefs_;
  PtrList parents_;
  LayoutBlock* block_;
  int id_;
  int userCount_ = 0;
  bool prepared_ = false;
  AObject* topTile_ = nullptr;   // not owned until the layout builds its own tile tree
  IndexRangeMap placements_;
};

}  // namespace tw
