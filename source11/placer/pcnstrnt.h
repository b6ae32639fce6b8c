#pragma once
// The placement constraints of one run. PlacerConstraints reads the typed constraints of the
// block being placed kind by kind, finds the run's item for each constraint's owner, hands
// the constraint to the rule of its kind and remembers what the rules learn (the BBOX size
// and aspect, the block-wide OVERLAP, the one-time warnings). The rules live beside the
// model parts they act on: RLOC, LOC and ADDRESS in prloc, ALIGN and OVERLAP in poverlap,
// the register and group gathering in pregclus; RESERVE, CSIGNAL, BBOX and TFORM here.

#include <cstdint>

#include "foundation/box.h"
#include "foundation/tstring.h"
#include "foundation/util.h"

namespace tw {

class Constraint;
class ConstraintManager;
class IoPosition;
class Layout;
class Placeable;
class PlacementModel;
class PlacerRun;
class Position;

// What itemOf and ioItemOf found for a constraint's owner.
enum OwnerLookup : int {
  kNoItem = 0,        // a kind the lookup does not handle, no reference, or no item
  kItemFound = 1,     // a cell item
  kNoFunctionUnit = 2,   // itemOf: the primitive lies in no function unit
  kIoItemFound = 2,      // ioItemOf: an IO item
  kIoOnly = 3,        // itemOf: an instance whose layout holds only IOBs
  kSetAside = 4       // the owner's item takes no part in this run
};

class PlacerConstraints {
public:
  PlacerConstraints(Layout* layout, PlacementModel* model);
  PlacerConstraints(const PlacerConstraints&) = delete;
  PlacerConstraints& operator=(const PlacerConstraints&) = delete;

  Layout* layout;
  PlacementModel* model;
  ConstraintManager* constraints;
  String registerName;
  String groupName;
  int width;    // the block size; a BBOX size replaces it
  int height;
  int aspect;
  std::uint8_t designEntry = 0;   // the constraint being applied came from schematic or synthesis
  std::uint8_t bboxSizeGiven = 0;
  std::uint8_t bboxAspectGiven = 0;
  std::uint8_t overlapSeen = 0;
  std::uint8_t packageWarned = 0;
  std::uint8_t registerNamesChecked = 0;
  std::uint8_t registerBitsChecked = 0;
  std::uint8_t groupsChecked = 0;

  // Every constraint of the kind that applies to the layout, each by the rule of its kind;
  // true when every one succeeded.
  bool applyKind(int kind);
  bool appliesToLayout(const Constraint* constraint) const;
  void noteOriginator(const Constraint* constraint);
  bool fromDesignEntry() const { return designEntry != 0; }
  // The owner's cell item or IO item, with the OwnerLookup code.
  Placeable* itemOf(const Constraint* constraint, int& code) const;
  IoPosition* ioItemOf(const Constraint* constraint, int& code) const;
  // The constraint asks an item that already holds a position for `wanted`: silent success
  // when it stands there, else 49187 or 49188.
  bool positionConflict(const Constraint* constraint, const Position* item, const Point& wanted);
  // A WARNING of module Place constraints in the block's context.
  void warn(int id, const MsgArg& a1 = {}, const MsgArg& a2 = {}) const;
  void warnNotApplied(int id, const Constraint* constraint) const;
  void warnAlreadyApplied(const Constraint* constraint) const;

  // ---- the rules (true: applied) ----
  bool applyReserve(const Constraint* constraint);
  bool applyCsignal(const Constraint* constraint);
  bool applyBbox(const Constraint* constraint);
  bool bboxAspect(int& out) const;
  bool bboxSize(Point& out) const;
  bool applyAlign(const Constraint* constraint);       // poverlap
  bool applyOverlap(const Constraint* constraint);     // poverlap
  bool applyLayoutOverlap();                           // poverlap
  bool applyRloc(const Constraint* constraint);        // prloc
  bool applyRlocEdge(const Constraint* constraint);
  bool applyRlocCell(const Constraint* constraint);
  bool applyRlocPort(const Constraint* constraint);
  bool applyLoc(const Constraint* constraint);
  bool applyAddress(const Constraint* constraint);

  // ---- registers and groups (pregclus) ----
  int gatherLargestRegister();
  int gatherRegister(const String& name);
  void orderRegisterBits(int n);
  bool isRegisterBit(const Constraint* constraint) const;
  int gatherLargestGroup();
  int gatherGroup(const String& name);
  bool hasRegisterConstraints() const;
  bool hasGroupConstraints() const;
  // Counts the items of the named cluster's constraints to the front of the item array.
  int gatherNamed(int kind, const String& name, bool registerBitsOnly);

private:
  bool applyReserveEntry(const Constraint* constraint);
};

// The TFORM rule.
bool applyTform(PlacerConstraints& set, const Constraint* constraint);

// The kinds of a whole placement, and of a selection's, in their order.
bool applyAllConstraints(PlacerRun& run);
bool applySelectionConstraints(PlacerRun& run);

}  // namespace tw
