#include "design/design.h"

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/phlay.h"
#include "device/ensmngr.h"
#include "files/srdesign.h"
#include "foundation/msgids.h"
#include "foundation/paths.h"
#include "foundation/util.h"

namespace tw {

namespace {
PartQuestion& partQuestion() {
  static PartQuestion question;
  return question;
}
}  // namespace

void setPartQuestion(PartQuestion question) { partQuestion() = std::move(question); }

Design::~Design() {
  while (Thing* block = blocks_.popHead()) delete block;
}

// ---- virtual operations ----------------------------------------------------------------------

Block* Design::newBlock() { return new Block(this); }

const String& Design::fileExtension() const {
  static const String* const extension = new String(".des");
  return *extension;
}

bool Design::loadBlocks(PtrList& list) {
  if (!readDesignFile(this)) return false;
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) list.append(block);
  return true;
}

// ---- blocks ----------------------------------------------------------------------------------

Block* Design::findBlock(const String& name) const {
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->name() == name) return block;
  return nullptr;
}

void Design::addBlock(Block* block) { blocks_.append(block); }

void Design::removeBlock(Block* block) {
  blocks_.remove(block);
  if (topBlock_ == block) topBlock_ = nullptr;
}

TypedListIterator<Block> Design::blockIterator() const { return TypedListIterator<Block>(blocks_); }

// ---- files -----------------------------------------------------------------------------------

String Design::filePath() const {
  String path;
  designFileName(normalizeSeparators(directory_), name(), fileExtension().c_str(), path);
  return path;
}

void Design::setVersion(int major, int minor) {
  versionMajor_ = static_cast<std::uint16_t>(major);
  versionMinor_ = static_cast<std::uint16_t>(minor);
}

// ---- part ------------------------------------------------------------------------------------

bool Design::partName(String& out) const {
  if (!partSet_) return false;
  out = partName_;
  return true;
}

void Design::setPart(const String& name) {
  if (partSet_ && partName_ == name) return;
  partName_ = name;
  partSet_ = true;
  reportMessage(Severity::Info, MessageModule::Reader, this->name(), kMsgText,
                String::format("Part set to %s", name.c_str()));
  partConfirmed_ = true;
  modified_ = true;
}

void Design::setPartName(const String& name) {
  partName_ = name;
  partSet_ = true;
}

bool Design::ensurePart() {
  if (partConfirmed_) return true;
  partUnreadable_ = false;
  String name;
  if (!partName(name)) {
    const PartQuestion& ask = partQuestion();
    if (!ask || !ask(name)) return false;
  }
  name.toUpper();
  // The part list reports an unknown part, or the file it could not read, itself.
  const PartLoad loaded = loadPart(name);
  partUnreadable_ = loaded == PartLoad::Unreadable;
  if (loaded != PartLoad::Loaded) return false;
  setPart(name);
  // A name already set in upper case leaves setPart nothing to do, but is now confirmed.
  confirmPart();
  return true;
}

// ---- state -----------------------------------------------------------------------------------

bool Design::isAnythingModified() const {
  if (modified_) return true;
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next())
    if (block->isModified()) return true;
  return false;
}

// ---- design-wide steps -----------------------------------------------------------------------

void Design::applyRegisterConstraints() {
  TypedListIterator<Block> it = blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    applyInitConstraints(block);
    applyProtectConstraints(block);
  }
}

namespace {

// The object of the block that stands where the constraint's owner stood in the earlier
// block of the same name: the object of that kind and name; null when there is none.
ConstrainedThing* counterpart(const Constraint* c, Block* block) {
  NamedType kind = c->ownerKind();
  const String name = c->ownerName();
  if (kind == NamedType::BLOCK) return block;
  if (kind == NamedType::LAYOUT) {
    auto* layouts = dynamic_cast<LayoutBlock*>(block);
    return layouts != nullptr ? layouts->findLayout(name) : nullptr;
  }
  return findConstraintTarget(name, kind, block);
}

void carryOver(Block* from, Block* to) {
  RawConstraintList& raw = to->rawConstraints();
  const RawConstraintList& earlierRaw = from->rawConstraints();
  for (const RawConstraint* r = earlierRaw.next(nullptr); r != nullptr; r = earlierRaw.next(r)) {
    if (!r->isFromWorkbench()) continue;
    RawConstraint* copy = r->clone();
    if (raw.canAdd(copy))
      raw.add(copy);
    else
      delete copy;
  }
  ConstraintManager& manager = to->constraints();
  const ConstraintManager& earlier = from->constraints();
  for (const Constraint* c = earlier.first(nullptr); c != nullptr; c = earlier.next(c, nullptr)) {
    if (!c->isFromWorkbench()) continue;
    // A copy still names the earlier block's object: it is moved onto the new block's
    // object of that kind and name (and layout), or it could never be attached there.
    ConstrainedThing* owner = counterpart(c, to);
    Layout* layout = nullptr;
    if (c->layout() != nullptr) {
      auto* layouts = dynamic_cast<LayoutBlock*>(to);
      layout = layouts != nullptr ? layouts->findLayout(c->layout()->name()) : nullptr;
    }
    if (owner == nullptr || (c->layout() != nullptr && layout == nullptr)) {
      c->reportNotApplied(to->describe());
      continue;
    }
    Constraint* copy = c->cloneFor(owner);
    copy->setLayout(layout);
    if (manager.canAttach(copy))
      manager.attach(copy);
    else
      delete copy;
  }
}

}  // namespace

void Design::carryOverWorkbenchConstraints(const PtrList& entries, const PtrList& earlierBlocks) {
  TypedListIterator<DesignEntry> it(entries);
  for (DesignEntry* entry = it.first(); entry != nullptr; entry = it.next()) {
    if (entry->state() != 1 && entry->state() != 2) continue;
    Block* block = entry->object();
    TypedListIterator<Block> earlier(earlierBlocks);
    Block* from = earlier.first();
    while (from != nullptr && from->name() != block->name()) from = earlier.next();
    if (from != nullptr) carryOver(from, block);
  }
}

// ---- DesignEntry -----------------------------------------------------------------------------

void DesignEntry::setState(int state) {
  // Keeping the editor's constraints needs an earlier block that has some; keeping the
  // layouts needs an earlier block at all (a new block kept "as it was" would never be
  // written, and the design would not open).
  if (state == 1 && kind_ != 2) return;
  if (state == 2 && kind_ == 0) return;
  state_ = state;
}

}  // namespace tw
