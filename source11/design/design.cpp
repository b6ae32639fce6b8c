#include "design/design.h"

#include "design/block.h"
#include "device/ensmngr.h"

namespace tw {

Design::~Design() {
  while (Thing* block = blocks_.popHead()) delete block;
}

Block* Design::newBlock() { return new Block(this); }

Block* Design::findBlock(const String& name) const {
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->name() == name) return block;
  return nullptr;
}

TypedListIterator<Block> Design::blockIterator() const { return TypedListIterator<Block>(blocks_); }

void Design::addBlock(Block* block) { blocks_.append(block); }

bool Design::partName(String& out) const {
  if (!partSet_) return false;
  out = partName_;
  return true;
}

void Design::setPart(const String& name) {
  partName_ = name;
  partSet_ = true;
  partConfirmed_ = true;
}

bool Design::ensurePart() {
  if (partConfirmed_) return true;
  String name;
  if (!partName(name)) return false;
  name.toUpper();
  if (!findPart(name)) return false;
  setPart(name);
  return true;
}

}  // namespace tw
