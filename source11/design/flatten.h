#pragma once
// Flattening: an instance of a sub-block is dissolved into the block that holds it. The
// sub-block's primitives, pads, global-net blocks and nested instances are copied into the
// parent under the instance's name and a backslash ("U3\AND1"); a net of the sub-block
// becomes the parent's net that the instance connects to its port, or a new net of the
// parent under the prefixed name; the sub-block's constraints are carried over as raw
// records of the parent; then the instance goes. FLATTEN raw constraints choose the
// instances: one in the parent naming the instance, or one in the instantiated block without
// an instance target (every instance of that block).
//
// The sub-block itself stays in the design, but without function units and IOBs: the
// mapping passes that follow map it again.

#include "design/sobject.h"
#include "foundation/box.h"
#include "foundation/side.h"
#include "foundation/tstring.h"

namespace tw {

class Block;
class GlobalBlock;
class Instance;
class Net;
class Primitive;
class RawConstraint;
class SObject;
class SPad;

// The separator between an instance's name and the names of the objects copied for it.
constexpr char kHierarchySeparator = '\\';
// The instance's name and the separator: what the names of its copies start with.
String hierarchyPrefix(const Instance* instance);

// Flattens, below and in the block, every instance that a FLATTEN raw constraint selects,
// deepest blocks first. A hierarchy that instantiates a block inside itself is walked down to
// the repetition only; the answer is false then.
bool flattenHierarchy(Block* block);

// flattenInstance, then the instance is taken out of the parent and destroyed, and the nets
// at the parent's IOBs, IO buffers and pads become IO nets.
void flattenAndRemoveInstance(Block* parent, Instance* instance);

// Copies the sub-block's content into the parent and carries its constraints over; the
// instance stays.
void flattenInstance(Block* parent, Instance* instance);

// Dissolves and destroys every function unit, then every IOB, of the block, with their own
// typed constraints; afterwards only primitives of global-net blocks have holders.
void unmapBlock(Block* block);

// The object's endpoints leave the nets and its members' own come back; the members become
// free.
void dissolveSObject(Block* block, SObject* object);

// The parent's net for a net of the instance's block: the parent net of that prefixed name;
// else, for a net on a port of the block, the net the instance connects there (which loses
// the connection's sinks, or its source when the connection drives it); else a new net of the
// parent under the prefixed name. Never null.
Net* parentNetForSink(Block* parent, Instance* instance, Net* net);
Net* parentNetForSource(Block* parent, Instance* instance, Net* net);

// The copies made in the parent for one object of the instance's block.
void copySubInstance(Block* parent, Instance* instance, Instance* subInstance);
void copyGlobalBlock(Block* parent, Instance* instance, GlobalBlock* global);
void copyPad(Block* parent, Instance* instance, SPad* pad);
void copyPrimitive(Block* parent, Instance* instance, Primitive* primitive);

// ---- constraint transfer ---------------------------------------------------------------------
//
// The constraints that applied inside the instance's block are re-expressed as raw records
// of the parent: the block's typed and raw constraints with their targets prefixed (nets
// follow the net they merged into), relative locations shifted by the instance's own RLOC,
// and the instance's own register, buffer and logic constraints copied onto the primitives
// they were meant for. Records the parent's list refuses are dropped.
void transferFlattenConstraints(Block* parent, Instance* instance);

// Target treatments; each answers whether it changed the record.
// INSTANCE, PRIM, PAD or NET target with a name: the name gets the prefix.
bool prefixTarget(RawConstraint* record, const String& prefix);
// The same, for a target of that one kind only.
bool prefixTargetOfKind(RawConstraint* record, const String& prefix, NamedType kind);
// NET target: the parent net of the prefixed name, else the parent net the instance
// connects to the port on that net of its block.
bool retargetNetConstraint(RawConstraint* record, const String& prefix, Block* parent,
                           Instance* instance);
// STRING value: the prefix goes in front.
bool prependStringValue(RawConstraint* record, const String& prefix);

// The record's pair, or edge (side and index both present); false when it has none.
bool rawPair(const RawConstraint* record, Point& pair);
bool rawEdge(const RawConstraint* record, Side& side, int& index);
// Replace the pair (edge) only when the record holds one.
void setRawPair(RawConstraint* record, const Point& pair);
void setRawEdge(RawConstraint* record, Side side, int index);

}  // namespace tw
