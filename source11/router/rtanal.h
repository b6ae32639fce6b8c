#pragma once
// The route constraints of a layout (RTMAX, ALIGN, RTDEFER, RTTOP, ROUTE, BBOX) turned into
// route options and fixed routes, once per set of options; and the connection of a path of
// designators, which the route command given as designators shares.

#include "design/contype.h"

namespace tw {

class Constraint;
class PtrList;
class RouteOptions;

// Runs every kind in the fixed order RTMAX, ALIGN, RTDEFER, RTTOP, ROUTE, BBOX; sets
// constraintsApplied.
void applyRouteConstraints(RouteOptions* options);
bool applyRouteConstraintKind(RouteOptions* options, ConstraintType kind);
// The constraint names no layout, or the options' layout.
bool constraintAppliesToLayout(const RouteOptions* options, const Constraint* constraint);
// Only the first RTMAX counts: the levels allowed on each axis up to its lengths.
bool applyRtmaxConstraint(RouteOptions* options, const Constraint* constraint);
// After an RTMAX, the minimum levels; else the allowed levels as RTMAX would set them.
bool applyAlignConstraint(RouteOptions* options, const Constraint* constraint);
bool applyRtdeferConstraint(RouteOptions* options, const Constraint* constraint);
bool applyRttopConstraint(RouteOptions* options, const Constraint* constraint);
// A designator path, or a list of them (each applied even when one fails); a path that
// cannot be made is reported (WARNING 49303, INFO 49411).
bool applyRouteListConstraint(RouteOptions* options, const Constraint* constraint);
// The route box (0, 0)-(w - 1, h - 1) of the first BBOX pair, fitted to the die.
bool applyRouteBboxConstraint(RouteOptions* options, const Constraint* constraint);
// Connects every designator of the path from the one before it, without undo records;
// true when every pair is connected. Stops at the first pair that cannot be.
bool applyRoutePairs(RouteOptions* options, const PtrList& designators);

// The index of a wire length (1, 4, 16, the die's side; 0 is the chip length); -1 when
// none matches.
int levelIndexOfLength(int length);

}  // namespace tw
