#pragma once
// The CONSTRAINT records of block and design files: the constraint section of a block file,
// written from a block's raw constraints and from its typed constraints in one form.

#include <iosfwd>

#include "design/contype.h"

namespace tw {

class Block;
class ConstraintManager;
class RawConstraintList;

// The enumeration readers of the record's header: a symbol, upper-cased, matched against the
// names. No symbol or an unknown name gives the table's length (for the type: NONE), which
// no valid value has.
std::istream& readDomain(std::istream& in, Domain& value);
std::istream& readOriginator(std::istream& in, Originator& value);
std::istream& readGravity(std::istream& in, Gravity& value);
std::istream& readConstraintType(std::istream& in, ConstraintType& value);

// The raw constraints in the order they were added (the list keeps the newest first), so
// that a file read and written again keeps its order. REPLACE records and records without a
// type are not written. A non-empty section begins with a line holding only the indentation.
void writeRawConstraintList(const RawConstraintList& list, int& status, std::ostream& out,
                            int indent);
// The typed constraints in chain order, except those made in the editor (WORKBENCH, which
// the design file holds) and GLOBAL constraints that are not on a net.
void writeConstraintManager(const ConstraintManager& manager, int& status, std::ostream& out,
                            int indent);

// The constraints made in the editor (WORKBENCH), raw and typed: the design file holds them.
void writeWorkbenchConstraints(const Block& block, int& status, std::ostream& out, int indent);

// Reads one CONSTRAINT record (its keyword consumed) into a new raw constraint of the block,
// with a status of its own; the block's status is raised to it. The record joins the block's
// raw constraints when it read cleanly and the list accepts it, else it is discarded.
void readBlockConstraint(Block* block, int& status, std::istream& in);

}  // namespace tw
