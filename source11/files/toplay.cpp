#include "files/toplay.h"

#include <algorithm>
#include <istream>

#include "config/confset.h"
#include "config/reconfig.h"
#include "design/block.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

void TopLayout::readKeyword(int& status, const char* keyword, std::istream& in, Thing*) {
  if (String(keyword) == "TOPLAYOUT") {
    readSymbol(in, currentLayoutName_);
    skipToListEnd(in);
    return;
  }
  Design::readKeyword(status, keyword, in, this);
}

Block* TopLayout::newBlock() { return new LayoutBlock(this); }

const String& TopLayout::fileExtension() const {
  return extension_.isEmpty() ? Design::fileExtension() : extension_;
}

Layout* TopLayout::findLayout(String name) {
  auto* top = dynamic_cast<LayoutBlock*>(topBlock());
  if (top == nullptr) return nullptr;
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
      worst = std::max(worst, layout->uninstantiate());
      layout->clearPrepared();
    }
  }
  return worst == 0;
}

bool TopLayout::writeConfiguration(Layout* layout) {
  String remembered;
  if (!currentDirectory(remembered)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  "(current)");
    return false;
  }
  String output;
  if (!bitweaveOutputName(output)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgNoOutputFileName);
    return false;
  }
  bool ok = false;
  String directory, file, extension, stem;
  if (!fullDirectoryName(output, directory) || !changeDirectory(directory)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  directory.isEmpty() ? output : directory);
  } else if (!baseFileName(output, file) || !splitFileName(file, extension, stem)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgCannotOpenFile, output);
  } else if (!writeConfigFiles(stem)) {
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgCannotOpenFile, output);
  } else if (layout->block()->generateBitstream(layout)) {
    if (ralEnabled()) writeRalList(layout);
    ok = closeConfigFiles();
  } else {
    // A failed run leaves the earlier output, list and symbol table as they were.
    discardConfigFiles();
  }
  if (!changeDirectory(remembered))
    reportMessage(Severity::Warning, MessageModule::Bitweave, name(), kMsgErrorOpeningDirectory,
                  remembered);
  return ok;
}

void TopLayout::writeRalList(Layout* layout) {
  // The list needs an image built without compensation; every other user of the image
  // (the delay table, SDF, timing) needs it compensated as before, so the setting comes back
  // and the image is rebuilt on its next use.
  const bool wasDisabled = isInversionCompensationDisabled();
  disableInversionCompensation();
  layout->markImageStale();
  String base;
  if (!bitweaveOutputName(base)) {
    base = name();
    base.toLower();
  }
  writeReconfigList(layout, base);
  if (!wasDisabled) enableInversionCompensation();
  layout->markImageStale();
}

}  // namespace tw
