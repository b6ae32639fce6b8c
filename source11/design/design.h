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

private:
  PtrList blocks_;
  String directory_;
};

}  // namespace tw
