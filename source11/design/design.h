#pragma once
// Design: the blocks of one hierarchical design, which it owns.
//
// Only what the blocks need so far; the top block, the part, the directory and the design
// file come with the design itself.

#include "foundation/ptrlist.h"
#include "foundation/thing.h"

namespace tw {

class Block;

class Design : public NamedThing {
public:
  Design() = default;
  // Deletes every block.
  ~Design() override;

  // A new block of this design, in no list yet.
  virtual Block* newBlock();
  // The first block of that whole name (case-sensitive), or null.
  Block* findBlock(const String& name) const;
  void addBlock(Block* block);
  TypedListIterator<Block> blockIterator() const;
  const String& directory() const { return directory_; }
  void setDirectory(const String& directory) { directory_ = directory; }

  // The chosen part: false when none is set.
  bool partName(String& out) const;
  // Sets and confirms the part.
  void setPart(const String& name);
  // Whether the design has a part of the part list, choosing it when only its name is set.
  bool ensurePart();

private:
  PtrList blocks_;
  String directory_;
  String partName_;
  bool partSet_ = false;
  bool partConfirmed_ = false;
};

}  // namespace tw
