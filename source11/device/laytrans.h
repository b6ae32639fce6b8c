#pragma once
// Layout transfer: copying what one tile tree holds (the logical objects mapped onto its
// sites and the driver of every physical input) into another tile tree, moved by an
// offset. It instantiates a placed sub-layout into its parent's tiles (and removes it
// again), builds a layout's device image, and copies and pastes routing through the
// session's clipboard.
//
// Every job but the image runs twice with one TransferContext: a check pass that changes
// nothing and only records whether the copy would collide with what the target holds, then
// the real pass when the check found nothing. The top tile's transfer resets the status,
// walks its I/O blocks, pads, global lines, chip-edge multiplexers and cells, and at its
// end reports the first problem noted (INFO 49432) and forgets it.
//
// Status values: 0 no problem; 1 paste problem; 3 instantiation problem; 4 uninstantiation
// problem; 5 a site leaves the chip; 6 a connection cannot be moved. Every problem
// overwrites the status, so it names the last one met; only the first description is kept.

#include "foundation/box.h"
#include "foundation/tstring.h"

namespace tw {

class HighTile;
class InstanceRef;
class Layout;
class PhConn;

struct TransferContext {
  // Instantiating (or, removing, uninstantiating) the reference's layout into the target at
  // the reference's position.
  TransferContext(HighTile* target, InstanceRef* reference, bool removing);
  // Building a device image: everything, sites included, at (0, 0), without a check pass.
  explicit TransferContext(HighTile* target);
  // Copying or pasting routing: mode 0 every connection, 1 only the selected ones.
  TransferContext(HighTile* target, const Point& offset, int mode);

  // The layout of the target tile, or null (the clipboard has none).
  Layout* targetLayout() const;
  // Records the first problem: the prefix, the place, then the layouts concerned (the one
  // whose tile holds the object being copied, and the target's).
  void noteProblem(const char* prefix, const String& place, const Layout* source);
  // A problem that concerns only the target.
  void noteTargetProblem(const char* prefix, const String& place);

  InstanceRef* reference = nullptr;   // tags what instantiation makes in the target
  HighTile* target;
  Point offset;
  int status = 0;
  String problemText;
  bool checkOnly;
  bool pasteMode;
  bool adding;
  bool selectedOnly;
  bool connectionsOnly;
  bool problemNoted = false;
};

// The tag that an input attached by instantiation carries: routing never detaches it.
constexpr unsigned kInstantiationTag = 1;

}  // namespace tw
