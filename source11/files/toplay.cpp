/*
 * Gives a design layouts by making its blocks LayoutBlocks; later walks cast each block back to
 * that type and pass over those that don't fit. The current layout name is shared state, set by a
 * TOPLAYOUT record and again by each successful lookup in the top block.
 */
#include "files/toplay.h"

#include <algorithm>
#include <istream>

#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

void TopLayout::readKeyword(int& status, const char* keyword, std::istream& in, Thing*) {
  if (String(keyword) == "TOPLAYOUT") {
    readSymbol(in, currentLayoutName_);
    skipToListEnd(in);
    return;
  }
  // The design itself replaces the caller's context here.
  Design::readKeyword(status, keyword, in, this);
}

Block* TopLayout::newBlock() { return new LayoutBlock(this); }

const String& TopLayout::fileExtension() const {
  return extension_.isEmpty() ? Design::fileExtension() : extension_;
}

Layout* TopLayout::findLayout(String name) {
  auto* top = dynamic_cast<LayoutBlock*>(topBlock());
  if (top == nullptr) return nullptr;
  // A lookup can add a layout, so an unknown name does not give null; only a top block that is no
  // LayoutBlock does.
  Layout* layout = top->findOrCreateLayout(name);
  currentLayoutName_ = layout->name();
  return layout;
}

Layout* TopLayout::findLayoutHolding(const InstanceRef* reference) const {
  const Instance* instance = reference->instance();
  const Block* instantiated = instance != nullptr ? instance->block() : nullptr;
  Layout* holder = nullptr;
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    auto* layoutBlock = dynamic_cast<LayoutBlock*>(block);
    if (block == instantiated || layoutBlock == nullptr) continue;
    TypedListIterator<Layout> layouts = layoutBlock->layoutIterator();
    for (Layout* layout = layouts.first(); layout != nullptr; layout = layouts.next()) {
      TypedListIterator<InstanceRef> refs = layout->instanceIterator();
      // Matches by identity, and the walk runs on after a hit, so the last holder found wins; null
      // when none holds it.
      for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
        if (ref == reference) holder = layout;
    }
  }
  return holder;
}

bool TopLayout::releasePreparedLayouts() {
  int worst = 0;
  TypedListIterator<Block> blocks = blockIterator();
  for (Block* block = blocks.first(); block != nullptr; block = blocks.next()) {
    auto* layoutBlock = dynamic_cast<LayoutBlock*>(block);
    if (layoutBlock == nullptr) continue;
    TypedListIterator<Layout> layouts = layoutBlock->layoutIterator();
    for (Layout* layout = layouts.first(); layout != nullptr; layout = layouts.next()) {
      if (!layout->isPrepared()) continue;
      // Keeps the highest result: 0, 2, 1 gives 2, hence false. The prepared mark goes even after
      // a nonzero result, so a repeated call skips this layout.
      worst = std::max(worst, layout->uninstantiate());
      layout->clearPrepared();
    }
  }
  return worst == 0;
}

}  // namespace tw
