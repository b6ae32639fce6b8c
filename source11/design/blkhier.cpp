// The block hierarchy: instance counts, the function-unit total, cycles of instantiation,
// the GLOBAL_NET blocks that carry global nets across block boundaries, and the queries over
// a block's constraints that the readers and the timing reports make.

#include <unordered_map>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/conrawcm.h"
#include "design/constrnt.h"
#include "design/contype.h"
#include "design/design.h"
#include "design/phlay.h"
#include "design/sglobal.h"
#include "design/sprim.h"
#include "foundation/hashtab.h"
#include "foundation/msgids.h"
#include "foundation/util.h"

namespace tw {

namespace {

constexpr int kCounting = -2;   // functionUnitTotal_ while the block's own count runs

// Instances of `target` below `block`, each block's count kept in `memo` so that a block
// reached through many instances is counted once. A block met again below itself (a cycle,
// refused elsewhere) adds nothing.
int countBelow(const Block* block, const Block* target,
               std::unordered_map<const Block*, int>& memo) {
  auto found = memo.find(block);
  if (found != memo.end()) return found->second < 0 ? 0 : found->second;
  memo[block] = -1;
  int count = 0;
  TypedListIterator<Instance> it = block->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    const Block* sub = instance->block();
    if (sub == nullptr) continue;
    // A direct instance of the target adds one and is not descended into. With two instances of A
    // in this block and three of the target in A, the first A gives 3, the second takes 3 from the
    // memo, and the result is 6.
    count += sub == target ? 1 : countBelow(sub, target, memo);
  }
  memo[block] = count;
  return count;
}

// Open marks a block on the path now being descended, Done one whose whole subtree was searched
// without a cycle. Meeting an Open block again proves a cycle; a Done one is merely shared.
enum class Visit { Open, Done };

// Depth-first search that returns the first block met while still Open, or null. For top, A, B and
// back to A it returns A, and the calls further up pass that on.
const Block* findCycle(const Block* block, std::unordered_map<const Block*, Visit>& seen) {
  auto found = seen.find(block);
  if (found != seen.end()) return found->second == Visit::Open ? block : nullptr;
  seen[block] = Visit::Open;
  TypedListIterator<Instance> it = block->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    if (instance->block() == nullptr) continue;
    if (const Block* repeated = findCycle(instance->block(), seen)) return repeated;
  }
  seen[block] = Visit::Done;
  return nullptr;
}

}  // namespace

// ---- hierarchy -------------------------------------------------------------------------------

int Block::countInstancesOf(const Block* block) const {
  // The counts belong to one target, so the memo cannot be shared between calls.
  std::unordered_map<const Block*, int> memo;
  return countBelow(this, block, memo);
}

// Adds the block's own units to the totals of its sub-blocks, once per instance: 4 own units and
// two instances of a block with 10 give 24. The result is kept, and later calls return it without
// counting again.
int Block::functionUnitTotal() {
  // The block has been met below itself while its count runs; 0 ends the recursion.
  if (functionUnitTotal_ == kCounting) return 0;
  if (functionUnitTotal_ >= 0) return functionUnitTotal_;
  functionUnitTotal_ = kCounting;
  int total = functionUnits_.count();
  TypedListIterator<Instance> it = instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
    if (Block* sub = instance->block()) total += sub->functionUnitTotal();
  functionUnitTotal_ = total;
  return total;
}

Block* Block::findInstantiationCycle() const {
  std::unordered_map<const Block*, Visit> seen;
  return const_cast<Block*>(findCycle(this, seen));
}

// ---- GLOBAL_NET blocks -----------------------------------------------------------------------

namespace {

// Translates a net, possibly of another block, to this block's net of the same name, and falls
// back on the net passed in when there is none.
Net* ownNet(const Block* block, const Net* net) {
  Net* own = block->findNet(net->name());
  return own != nullptr ? own : const_cast<Net*>(net);
}

}  // namespace

// Reuses a GLOBAL_NET block that has the net on either side, so repeated calls for one net give
// the same block. A new one gets the net as its first output.
GlobalBlock* Block::globalNetBlockForInput(Net* net) {
  Net* own = ownNet(this, net);
  TypedListIterator<GlobalBlock> it = globalNetBlockIterator();
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next())
    if (g->hasOutputNet(own) || g->hasInputNet(own)) return g;
  GlobalBlock* global = createGlobalBlock();
  global->setSignal(GlobalSignal::GLOBAL_NET);
  if (globalNetBlocks_ == nullptr) globalNetBlocks_ = std::make_unique<PtrList>();
  globalNetBlocks_->append(global);
  global->setFirstOutputNet(own);
  // A net that already has a driver keeps it; the global block then has the net as output without
  // being made its source.
  if (own->source() == nullptr) own->setSourcePin(global, 0);
  return global;
}

// The counterpart for a net that goes into the global block: a new one takes it on input 0. The
// search is the same, so a net already handled by globalNetBlockForInput gets that block back.
GlobalBlock* Block::globalNetBlockForOutput(Net* net) {
  Net* own = ownNet(this, net);
  TypedListIterator<GlobalBlock> it = globalNetBlockIterator();
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next())
    if (g->hasOutputNet(own) || g->hasInputNet(own)) return g;
  GlobalBlock* global = createGlobalBlock();
  global->setSignal(GlobalSignal::GLOBAL_NET);
  if (globalNetBlocks_ == nullptr) globalNetBlocks_ = std::make_unique<PtrList>();
  globalNetBlocks_->append(global);
  global->setInputNet(0, own);
  own->addSinkPin(global, 0);
  return global;
}

// Matches on the first output net alone, so a GLOBAL_NET block that has just an input is not
// found. There is no fallback as in ownNet: a name unknown to this block gives null.
GlobalBlock* Block::findGlobalNetBlock(const Net* net) const {
  if (globalNetBlocks_ == nullptr || net == nullptr) return nullptr;
  Net* own = findNet(net->name());
  // Without this return a null net would compare equal to the missing output of an input-only
  // block.
  if (own == nullptr) return nullptr;
  TypedListIterator<GlobalBlock> it = globalNetBlockIterator();
  for (GlobalBlock* g = it.first(); g != nullptr; g = it.next())
    if (g->firstOutputNet() == own) return g;
  return nullptr;
}

// ---- the design's hierarchy ------------------------------------------------------------------

namespace {

// Reports a block that is instanced inside itself.
void reportCycle(const Design& design, const Block* block, int& status) {
  reportMessage(Severity::Error, MessageModule::Reader, design.name(), kMsgInstancedInsideItself,
                block->describe());
  raiseStatus(status, kStatusError);
}

// The blocks below `block` in pre-order, each GLOBAL_NET input entered before any block
// visited later looks for it. A block met again below itself is not entered twice.
void checkGlobalNets(const Design& design, const Block* block, NameHashTable& sources,
                     std::vector<const Block*>& path, int& status) {
  // `path` holds the blocks from the top down to this one's parent. A block instanced in two
  // places is therefore walked twice, while one inside itself is reported and left.
  for (const Block* open : path) {
    if (open == block) {
      reportCycle(design, block, status);
      return;
    }
  }
  TypedListIterator<GlobalBlock> globals = block->globalNetBlockIterator();
  for (GlobalBlock* g = globals.first(); g != nullptr; g = globals.next())
    if (Net* in = g->firstInputNet())
      if (sources.find(in->name()) == nullptr) sources.insert(in);
  // Runs after the inputs of this block are entered, so a block that both feeds and uses a global
  // net passes. Instance order matters: if the block feeding CLK comes after its user, the user
  // gets the error.
  for (GlobalBlock* g = globals.first(); g != nullptr; g = globals.next()) {
    Net* out = g->firstOutputNet();
    if (out != nullptr && sources.find(out->name()) == nullptr) {
      reportMessage(Severity::Error, MessageModule::Reader, design.name(),
                    kMsgGlobalSinkBeforeSource, block->describe(), out->name());
      raiseStatus(status, kStatusError);
    }
  }
  path.push_back(block);
  TypedListIterator<Instance> it = block->instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next())
    if (const Block* sub = instance->block()) checkGlobalNets(design, sub, sources, path, status);
  path.pop_back();
}

}  // namespace

void Design::checkGlobalNetSources(int& status) {
  if (topBlock_ == nullptr) return;
  NameHashTable sources;
  std::vector<const Block*> path;
  checkGlobalNets(*this, topBlock_, sources, path, status);
}

// Settles the hierarchy once the top block is known: marks blocks instanced once, drops those the
// top does not reach, then checks position constraints. A cycle returns false with the status
// raised, before blocks are changed or deleted.
bool completeHierarchy(Design* design, int& status) {
  Block* top = design->topBlock();
  TW_CHECK(top != nullptr);
  if (Block* repeated = top->findInstantiationCycle()) {
    reportCycle(*design, repeated, status);
    return false;
  }
  top->setTop();
  // Collected first and deleted after the loop, so the iterator does not walk a list that is
  // losing blocks.
  std::vector<Block*> unused;
  TypedListIterator<Block> it = design->blockIterator();
  for (Block* block = it.first(); block != nullptr; block = it.next()) {
    block->clearProvisionalTop();
    if (block == top) continue;
    // Counts are over the expanded hierarchy: a block used once in a sub-block that is itself used
    // twice counts 2 and is not marked.
    int count = top->countInstancesOf(block);
    if (count == 1) block->setInstancedOnce();
    if (count == 0) unused.push_back(block);
  }
  // The layouts of the blocks that go stop being parents of the layouts they place, all of
  // them before any block goes.
  for (Block* block : unused) {
    auto* layouts = dynamic_cast<LayoutBlock*>(block);
    if (layouts == nullptr) continue;
    TypedListIterator<Layout> each = layouts->layoutIterator();
    for (Layout* layout = each.first(); layout != nullptr; layout = each.next()) {
      TypedListIterator<InstanceRef> refs = layout->instanceIterator();
      for (InstanceRef* ref = refs.first(); ref != nullptr; ref = refs.next())
        if (Layout* placed = ref->layout()) placed->removeParent(layout);
    }
  }
  for (Block* block : unused) {
    design->removeBlock(block);
    delete block;
  }
  // first() starts the same iterator again, now over the blocks that remain. The marks for blocks
  // instanced once must be set by now, since the LOC check depends on them.
  for (Block* block = it.first(); block != nullptr; block = it.next())
    block->checkPositionConstraints();
  return true;
}

// ---- constraints ------------------------------------------------------------------------------

void Block::checkPositionConstraints() {
  const ConstraintManager& manager = constraints();
  // A LOC fixes the block in both directions, even when the warning is given because the block has
  // several instances.
  if (manager.findKind(ConstraintType(ConstraintType::LOC), nullptr, nullptr) != nullptr) {
    if (!isTop() && !instancedOnce_)
      reportMessage(Severity::Warning, MessageModule::PlaceConstraints, describe(),
                    kMsgLocBlockInstancedTwice);
    anchoredX_ = true;
    anchoredY_ = true;
  }
  ConstraintType rloc(ConstraintType::RLOC);
  for (Constraint* c = manager.findKind(rloc, nullptr, nullptr); c != nullptr;
       c = manager.findKind(rloc, c, nullptr)) {
    // A left or right side fixes X, top or bottom fixes Y, and another value sets neither and is
    // warned about. An RLOC without a side is skipped silently.
    const Side* side = c->side();
    if (side == nullptr) continue;
    if (side->isLeftOrRight())
      anchoredX_ = true;
    else if (side->value() == Side::TOP || side->value() == Side::BOTTOM)
      anchoredY_ = true;
    else
      reportMessage(Severity::Warning, MessageModule::PlaceConstraints, describe(),
                    kMsgIncorrectRloc, c->ownerName());
  }
  // The sub-blocks' flags as they stand: one whose turn comes later passes nothing up yet.
  TypedListIterator<Instance> it = instanceIterator();
  for (Instance* instance = it.first(); instance != nullptr; instance = it.next()) {
    const Block* sub = instance->block();
    if (sub == nullptr) continue;
    if (sub->isAnchoredX()) anchoredX_ = true;
    if (sub->isAnchoredY()) anchoredY_ = true;
  }
}

// Looks through the raw constraints as well as the typed ones, since a constraint may exist in raw
// form alone.
bool Block::hasWorkbenchConstraints() const {
  const RawConstraintList& raw = rawConstraints();
  for (const RawConstraint* r = raw.next(nullptr); r != nullptr; r = raw.next(r))
    if (r->isFromWorkbench()) return true;
  const ConstraintManager& manager = constraints();
  for (const Constraint* c = manager.first(nullptr); c != nullptr; c = manager.next(c, nullptr))
    if (c->isFromWorkbench()) return true;
  return false;
}

// REPLACE has no typed form: it stays among the raw constraints.
bool Block::replaceText(String& text) const {
  // Gives the first REPLACE that has a string value and is not aimed at a port; one without a
  // target kind counts. `text` is left untouched when the result is false.
  const RawConstraintList& raw = rawConstraints();
  ConstraintType replace(ConstraintType::REPLACE);
  for (const RawConstraint* r = raw.findByType(replace); r != nullptr;
       r = raw.findByType(replace, r)) {
    const NamedType* kind = r->targetKind();
    if (kind != nullptr && *kind == NamedType::PORT) continue;
    if (const String* value = r->stringValue()) {
      text = *value;
      return true;
    }
  }
  return false;
}

bool Block::hasReplaceConstraint() const {
  String text;
  return replaceText(text);
}

// The REGNAME text, or the register's own name without one, followed by the REGBIT value in
// brackets: COUNT and 3 give COUNT[3].
String registerDisplayName(const Primitive* reg) {
  const Constraint* name = reg->findOwnConstraint(ConstraintType::REGNAME, nullptr, nullptr);
  const String* text = name != nullptr ? name->text() : nullptr;
  String display = text != nullptr ? *text : reg->name();
  const Constraint* bit = reg->findOwnConstraint(ConstraintType::REGBIT, nullptr, nullptr);
  // The pointer is tested, not the number, so bit 0 still shows as [0].
  if (const int* value = bit != nullptr ? bit->value() : nullptr)
    display += String::format("[%d]", *value);
  return display;
}

}  // namespace tw
