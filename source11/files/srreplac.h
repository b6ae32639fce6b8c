#pragma once
// Block replacement: REPLACE constraints turn instances into primitives or remove instances
// and primitives, and what the replacement cut off is kept in the block's replaced copy.
// Block::applyReplaceConstraints and Block::pruneIntoReplacedCopy are the two steps; these
// are the helpers they share with the block reader.

#include "design/sobject.h"
#include "foundation/tstring.h"

namespace tw {

class Block;
class ConstrainedThing;

// The kind a constraint names the object by: PRIM, FUNUNIT, IOB, PAD; none for others.
NamedType namedTypeOf(const SObject* object);
// Moves the raw constraints of `from` that target the object of that kind and name to `to`,
// which keeps those its list accepts; the others are deleted.
void moveRawConstraints(NamedType kind, const String& name, Block* from, Block* to);
// Whether the block gives the net a global signal: a GLOBAL constraint with a value on it,
// raw (before the block's constraints are converted) or typed.
bool hasGlobalConstraint(const Block* block, const ConstrainedThing* net);

}  // namespace tw
