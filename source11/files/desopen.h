#pragma once
// Opening a design: the design file, then the top block's file, whose completion reads the
// file of every block it instantiates (and so on down the hierarchy), then the checks and
// preparations in a fixed order: part, version warning, global-net order, flattening, pad
// checks, I/O standards and pin names, removal of unused blocks, technology mapping,
// register constraints, default layouts, conversion of what is left of the raw constraints,
// and the size of the design against the part.
//
// Entry point: Design::load. The caller makes the design (a TopLayout for editing), gives it
// its name and directory, calls load, and deletes the design when load answers false:
//
//   auto* design = new TopLayout;
//   design->setName("adder");            // the design file is adder.des
//   design->setDirectory("/work/adder");  // empty: the current directory
//   if (!design->load()) delete design;   // every failure has been reported
//
// Block files are read lazily: a block named in the design file but never instanced below
// the top block is never read, and is removed. Every read restores the current directory
// and the tokenizer's file name and line.

#include "design/design.h"

namespace tw {

class Block;

// Reads the block's file (its lower-case name and ".cfg" in the design's directory) unless
// the block is loaded already. True when the block is loaded, or was read with the status
// still 0. A file that cannot be opened, or whose name would leave the design's directory,
// is reported and answers false.
bool readBlockFile(Design* design, int& status, Block* block);

// The steps after the design file has been read; true when the design is ready to edit.
// On false the steps after the failed one have not run (apart from the size check): the
// design is to be discarded.
bool openDesign(Design* design);

// One WARNING when the design or any block was written by another version than 1.2.
void checkDesignVersions(Design* design);
// Flattens below the top block the instances that FLATTEN records name.
void flattenTopBlock(Design* design);
// The pad check of every block; the status rises to 3 on any fault.
void checkAllBlockPads(Design* design, int& status);
// A LOC text (`pin`, on the object named `owner`) must name a pin of the current package:
// one that does not is reported and raises the status to 3 (false). The import asks it of
// the LOC texts it writes, so that it never writes a design that this check refuses.
bool checkPinConstraint(const Block* block, const String& pin, const String& owner, int& status);
// LOC texts must name pins of the current package; one block at most may choose the I/O
// standard (CMOS or TTL), which then sets the configuration's TTL option. Every fault is
// reported and raises the status to 3.
void checkIoStandards(Design* design, int& status);

}  // namespace tw
