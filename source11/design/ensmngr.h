#pragma once
// EnsembleManager: the instance hierarchy of a layout as one compact index, so that a
// position in the hierarchy is one integer. Node 0 is the layout itself, then one node per
// instance reference reachable from it, in pre-order, each with the index of its parent
// node. The manager also holds the layout's route sinks, in an array sized to the count the
// collector of the sink cache gives it, and keeps them sorted by route order.
//
// Invariants: a node's parent index is smaller than its own, and the nodes of a subtree
// follow their root without gaps. Every instance reference must have its layout resolved
// before the index is built.

#include "foundation/array.h"
#include "foundation/thing.h"

namespace tw {

class InstanceRef;
class Layout;
class PtrList;
class RouteSink;

class EnsembleNode : public Thing {
public:
  EnsembleNode(InstanceRef* reference, int parent) : instanceRef(reference), parent(parent) {}

  InstanceRef* instanceRef;   // null for the root
  int parent;                 // 0 for the root and its children
};

// Fixed-capacity arrays of exactly the counted size.
class EnsembleNodeArray : public PtrArray {
public:
  explicit EnsembleNodeArray(int capacity) : PtrArray(capacity) {}
  EnsembleNode* node(int index) const { return item<EnsembleNode>(index); }
};

class RouteSinkArray : public PtrArray {
public:
  explicit RouteSinkArray(int capacity) : PtrArray(capacity) {}
};

class EnsembleManager {
public:
  explicit EnsembleManager(Layout* layout) : layout_(layout) {}
  EnsembleManager(const EnsembleManager&) = delete;
  EnsembleManager& operator=(const EnsembleManager&) = delete;
  // Deletes the sinks left and the nodes.
  ~EnsembleManager();

  Layout* layout() const { return layout_; }
  int nodeCount() const { return nodeCount_; }
  const EnsembleNodeArray* nodes() const { return nodes_; }

  // Builds the index afresh; a hierarchy without instances has no node array.
  void build();
  // The node of the path of references, outermost first; 0 for an empty path. A path the
  // index does not hold answers 0.
  int indexOfPath(const PtrList& path) const;
  // The node of path a followed by path b (b may be null).
  int indexOfPaths(const PtrList& a, const PtrList* b) const;
  // Points the nodes below the node of `reference` at the reference objects the layouts
  // hold now (after they were replaced); the index keeps its numbers.
  void relinkSubtree(InstanceRef* reference);

  // ---- the route sinks ----
  // Makes an empty array of that capacity; the count becomes `count`.
  void allocateSinks(int count);
  // Appends a connection (a RouteSink of the router); a full array is a fatal report.
  void addSink(Thing* sink);
  bool hasSinks() const { return sinkCount_ != 0; }
  bool isSinkCountStale() const { return sinkCount_ == -1; }
  int sinkCount() const { return sinkCount_; }
  // The stored sinks, followed by null; null when there is no array.
  RouteSink* const* sinkItems() const;
  // Sorts by route order (compareOrder: the router's, a's order less b's) only when some
  // sink's order is below the one before it, so an array in order keeps its order among
  // equal keys.
  void sortSinksIfNeeded(ItemCompare compareOrder);
  // Deletes the sinks and their array; the count becomes 0.
  void clearSinks();

private:
  int countNodes(Layout* layout) const;
  int fill(Layout* layout, int parent);
  int relink(Layout* layout, int j);
  int scanPath(const PtrList& path, int& p, int from) const;

  EnsembleNodeArray* nodes_ = nullptr;
  RouteSinkArray* sinks_ = nullptr;
  Layout* layout_;
  int nodeCount_ = 0;
  int sinkCount_ = -1;
};

// A position in an EnsembleManager's index, walked towards the root.
class EnsembleCursor {
public:
  EnsembleCursor(const EnsembleManager& manager, int index)
      : nodes_(manager.nodes()), start_(index), current_(index) {}

  // The reference of the start node; null without a node array (or at the root).
  InstanceRef* instanceRef() const;
  // Moves to the parent of the current node and answers its reference (null at the root).
  InstanceRef* toParent();
  // The outermost instance above the start node, directly in the root layout; null at the
  // root.
  InstanceRef* topAncestor() const;

private:
  const EnsembleNodeArray* nodes_;
  int start_;
  int current_;
};

}  // namespace tw
