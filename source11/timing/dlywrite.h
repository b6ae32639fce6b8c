#pragma once
// What the delay-table and SDF writers share: the checks before a run, the roles of a
// function unit's primitives, the delay of a global line's buffer, and the reports after a
// run.

#include <functional>

#include "timing/elemdly.h"
#include "foundation/tstring.h"
#include "foundation/util.h"

namespace tw {

class GlobalBlock;
class HighTile;
class Layout;
class PhObject;
class LowTile;
class PhFu;
class PhGlobal;
class PhInput;
class PhIob;
class Primitive;
class SFu;
class SIob;

// The primitives of a function unit by role: ZERO and ONE take none, the last REG is the
// register, the last other primitive the logic one; a BUF stands in for a missing logic
// primitive. Every member that has no role is written as an "other" primitive.
struct UnitRoles {
  Primitive* logic = nullptr;
  Primitive* reg = nullptr;

  explicit UnitRoles(const SFu& unit);
  // Neither ZERO nor ONE nor one of the two roles.
  bool isOther(const Primitive* p) const;
};

// The zero delay: pairs "++" and "--" valid at 0.
ElemDelay zeroDelay();

// Prepares the layout and checks that it is placed; reports and answers false when the run
// cannot go on. `prepareSeverity` is the severity of a failed preparation.
bool layoutReadyForDelays(Layout* layout, Severity prepareSeverity, bool explainIncomplete);

// The cells of the image whose function unit has a logical unit mapped onto it, in cell
// order (rows from y = 0, x fastest).
void forEachMappedUnit(HighTile* image, const std::function<void(LowTile*, SFu*)>& visit);
// Every IOB site of the image in the order of the top tile's IOB array, with the logical
// IOB mapped onto it or null.
void forEachIobSite(HighTile* image, const std::function<void(PhIob*, const SIob*)>& visit);
// The global lines of G1, G2, CLK and CLR, in that order, that have a global block mapped
// onto them, with the delay at the line's output: its buffer after the routing to the
// special pin's IOB input DFORPADB (from the zero delay when that input is not driven).
void forEachUsedGlobalLine(
    HighTile* image,
    const std::function<void(PhGlobal*, GlobalBlock*, const ElemDelay&)>& visit);

// The function unit's own input (fu is a site of a device image) that carries the signal
// the layout's unit at the same place has on input k. The image may have moved a signal
// between the X inputs to make up for inversions on the routes; `index` is set to the input
// found.
PhInput* imageInput(PhFu& fu, int k, int& index);

// The site's instance path and the primitive's name ("U1\U2\G7" with "\" as separator).
String delayCellName(const PhObject& site, const String& name, const char* separator);

// After the file is written: tidies the image, lists the parameters the delay file lacks
// and reports the file written.
void finishDelayRun(Layout* layout, HighTile* image, const String& fileName);

}  // namespace tw
