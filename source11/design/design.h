#pragma once
// Design: the design of one design file (".des"): its blocks, which it owns, the name of
// its top block, the start-up script, the chosen part and the directory of its files.
// DesignEntry: the netlist import's record of one newly read block and of the choice made
// for it (replace the earlier block of that name, keep its editor constraints, or keep its
// layouts).
//
// Once its blocks are read a design is completed as a hierarchy (completeHierarchy): the top
// block is marked, blocks the top block never instantiates go, and every block learns
// whether it is instanced once and whether its position is anchored.

#include <functional>

#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class Block;
class Instance;

class Design : public NamedThing {
public:
  Design() = default;
  Design(const Design&) = delete;
  Design& operator=(const Design&) = delete;
  // Deletes every block.
  ~Design() override;

  // ---- the design file (files/srdesign) ------------------------------------------------------
  // The DESIGN record. Reading takes the design itself as its context: BLOCK records name
  // the blocks (with the constraints made for them in the editor), TOPBLOCK, SCRIPT,
  // PARTNAME and VERSION the design's settings; the top block must be among the blocks.
  void readBegin(int& status, std::istream& in, Thing* context) override;
  void readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) override;
  void readEnd(int& status, Thing* context) override;
  void writeHeader(int& status, std::ostream& out, int indent) override;
  void writeBody(int& status, std::ostream& out, int indent) override;
  // The body with the BLOCK records of the given blocks only.
  void writeBodyWith(int& status, std::ostream& out, int indent, TypedListIterator<Block> blocks);

  // ---- virtual operations ------------------------------------------------------------------
  // A new block of this design, in no list yet.
  virtual Block* newBlock();
  // ".des".
  virtual const String& fileExtension() const;
  // Reads the design file first when it is not loaded (false when that fails), then
  // appends every block to the list.
  virtual bool loadBlocks(PtrList& list);
  // Opens the design: reads the design file, the block files of the hierarchy below the
  // top block, then checks, maps and sizes it (files/desopen). False after a report when
  // any of it fails; the caller then discards the design.
  virtual bool load();
  // The instance's block: recorded, else the design's block of the instance's block name,
  // read from its file when not yet loaded (a failed read raises the status), then recorded
  // in the instance. Null when the design has no block of that name.
  virtual Block* resolveInstanceBlock(int& status, Instance* instance);

  // ---- blocks ------------------------------------------------------------------------------
  // The first block of that whole name (case-sensitive), or null.
  Block* findBlock(const String& name) const;
  void addBlock(Block* block);
  // Takes the block out of the design (the top block too); the caller deletes it.
  void removeBlock(Block* block);
  TypedListIterator<Block> blockIterator() const;
  int blockCount() const { return blocks_.count(); }

  Block* topBlock() const { return topBlock_; }
  void setTopBlock(Block* block) { topBlock_ = block; }
  const String& topBlockName() const { return topBlockName_; }
  void setTopBlockName(const String& name) { topBlockName_ = name; }
  const String& scriptName() const { return scriptName_; }
  void setScriptName(const String& name) { scriptName_ = name; }

  // ---- files -------------------------------------------------------------------------------
  bool isLoaded() const { return loaded_; }
  void setLoaded() { loaded_ = true; }
  const String& directory() const { return directory_; }
  void setDirectory(const String& directory) { directory_ = directory; }
  // The design file: the directory, the design's name and ".des". Empty (after a report)
  // when the name would leave the directory.
  String filePath() const;
  int versionMajor() const { return versionMajor_; }
  int versionMinor() const { return versionMinor_; }
  void setVersion(int major, int minor);

  // ---- part --------------------------------------------------------------------------------
  // False when no part is set; else the part's name.
  bool partName(String& out) const;
  // A new name is taken, reported ("Part set to %s") and counts as confirmed and as a
  // change to the design; the name it has already changes nothing.
  void setPart(const String& name);
  // The part as the design file names it: set, not yet confirmed, nothing reported.
  void setPartName(const String& name);
  void confirmPart() { partConfirmed_ = true; }
  bool isPartConfirmed() const { return partConfirmed_; }
  // True once the part is confirmed. Otherwise the part's name, or without one the name the
  // part question gives (see setPartQuestion), is looked up in the part list, upper-cased; a known part is chosen
  // (its device files loaded) and set. False without a name or for an unknown one, which is
  // not asked for again.
  bool ensurePart();
  // After a failed ensurePart: a part was named, but the part list or the part's own files
  // could not be read. That has been said; "No part set" would not be true.
  bool isPartUnreadable() const { return partUnreadable_; }

  // ---- state -------------------------------------------------------------------------------
  void setModified() { modified_ = true; }
  // After a clean read or write of the design file.
  void clearModified() { modified_ = false; }
  bool isModified() const { return modified_; }
  // The design or any of its blocks.
  bool isAnythingModified() const;

  // ---- design-wide steps -------------------------------------------------------------------
  // Every block's INIT constraints into register values, then its PROTECT constraints into
  // register protection.
  void applyRegisterConstraints();
  // For each entry whose block keeps constraints or layouts (state 1 or 2): the constraints
  // made in the editor on the earlier block of that name are copied to the entry's block,
  // as far as it takes them.
  void carryOverWorkbenchConstraints(const PtrList& entries, const PtrList& earlierBlocks);
  // Every global net used in a block below the top block must enter the hierarchy (a
  // GLOBAL_NET block fed by a net of that name) in that block or in one visited before it,
  // the blocks visited in pre-order from the top. Each that does not is reported and raises
  // the status to 3; so does a block instanced inside itself, which is not entered again.
  void checkGlobalNetSources(int& status);

private:
  PtrList blocks_;
  Block* topBlock_ = nullptr;
  String topBlockName_;
  String scriptName_;
  String partName_;
  String directory_;
  std::uint16_t versionMajor_ = 1;
  std::uint16_t versionMinor_ = 2;
  bool partSet_ = false;
  bool partConfirmed_ = false;
  bool partUnreadable_ = false;
  bool modified_ = false;
  bool loaded_ = false;
};

// Completes the design's hierarchy below its top block, which must be set: marks it top,
// clears every block's provisional-top flag, marks the blocks instanced once, deletes the
// blocks not instanced below it, and checks every remaining block's position constraints.
// A hierarchy in which a block is instanced inside itself is reported, raises the status to
// 3 and is left as it is (false).
bool completeHierarchy(Design* design, int& status);

// The question for a part when a design names none: fills in the part's name and answers
// true, or answers false when none is given. Installing the edit session sets it; while it
// is empty nobody can be asked and Design::ensurePart fails.
using PartQuestion = std::function<bool(String& out)>;
void setPartQuestion(PartQuestion question);

class DesignEntry : public Thing {
public:
  // Kind 0: the design has no earlier block of that name; 1: it has; 2: it has, and that
  // block carries constraints made in the editor.
  DesignEntry(Block* object, int kind) : object_(object), kind_(kind) {}

  Block* object() const { return object_; }
  int kind() const { return kind_; }
  // 0: the block replaces the earlier one and its layouts; 1: as 0, keeping the earlier
  // block's editor constraints (kind 2 only; otherwise ignored); 2: the earlier layouts stay
  // (kinds 1 and 2 only; otherwise ignored).
  int state() const { return state_; }
  void setState(int state);

private:
  Block* object_;
  int kind_;
  int state_ = 0;
};

}  // namespace tw
