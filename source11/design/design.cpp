#include "design/design.h"

#include "design/block.h"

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

}  // namespace tw
