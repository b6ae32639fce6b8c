#pragma once
// Technology mapping of logic primitives into function units. mapSfuGroups packs every
// unmapped logic primitive of a block into SFu objects, honouring four constraints of the
// primitives:
//   FASTPIN   the primitive gets a unit of its own whose configuration favours that net;
//   MAPGROUP  primitives with the same group text should share units;
//   PRESERVE  the primitive is never merged with another;
//   RLOC      only primitives with the same relative location share a unit.
// Whether a unit can take a primitive, and the configuration that results, is the unit's
// own decision (SFu::absorbPrimitive); the pass decides which primitive is offered to which
// unit, and in which order: fast pins, map groups, registers, then the rest.
//
// The absorption rule, by the unit's members:
//   none                any free primitive (canAbsorbPrimitive only);
//   a gate or buffer    a free BUF that drives one of its inputs on a net used only by the
//                       unit, or (register not on the output) the BUF that is the only sink
//                       of its output;
//   registers, PROTECT  the one primitive whose pins are all the sinks of its output;
//   registers only      the primitive that drives its data net, used only by the unit;
//   anything else, or a member with PRESERVE: nothing.
// A free primitive has no holder and no PRESERVE; the candidate's RLOC pair must equal the
// unit's (that of its first member with one) when both have one.

#include "foundation/box.h"

namespace tw {

class Block;
class Primitive;
class SFu;

// Maps every logic primitive of the block that has no holder. False, with the status set
// to 3, when something stays unmapped: a refused FASTPIN mapping (that primitive is then
// mapped like any other), or a primitive that not even an empty unit takes (reported; it
// keeps no holder). A block whose logic primitives are all mapped is left untouched.
bool mapSfuGroups(Block* block, int& status);

// With a unit: whether the unit absorbs the primitive. Without (null): a new unit of the
// block is offered the primitive and filed in the block when it takes it, else destroyed.
bool mapPrimitiveToFunctionUnit(Block* block, Primitive* primitive, SFu* unit);

// The primitive the unit should absorb next by the absorption rule, or null (always null for
// a unit without members).
Primitive* findAbsorbablePrimitive(Block* block, SFu* unit);

// Whether the candidate may join the unit by the absorption rule.
bool canAbsorbPrimitive(Block* block, Primitive* candidate, SFu* unit);

// The pair of the primitive's first RLOC constraint; false when it has none or the
// constraint holds no pair.
bool primitiveRloc(const Primitive* primitive, Point& pair);

}  // namespace tw
