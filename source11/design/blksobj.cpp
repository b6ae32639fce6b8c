// The block's lists of logical objects: primitives, function units, IOBs, pads and
// global-net blocks, with their name indexes, and the operations over objects of any class.

#include <unordered_set>
#include <vector>

#include "design/block.h"
#include "design/conman.h"
#include "design/sfu.h"
#include "design/sglobal.h"
#include "design/siob.h"
#include "design/spad.h"
#include "design/sprim.h"
#include "foundation/util.h"

namespace tw {

namespace {

// Builds the index the first time it is asked for, from one list or from two that share their
// names. From then on addTo and removeFrom keep it in step with the lists.
NameHashTable& buildIndex(std::unique_ptr<NameHashTable>& index, const PtrList& list,
                          const PtrList* more = nullptr) {
  if (index == nullptr) {
    index = std::make_unique<NameHashTable>();
    for (const PtrList* l : {&list, more}) {
      if (l == nullptr) continue;
      for (ListNode* node = l->headNode(); node != nullptr; node = node->next)
        index->insert(static_cast<NamedThing*>(node->item));
    }
  }
  return *index;
}

// An index not yet built is left alone: it will pick the object up from the list when it is built.
// The object needs its name before it is added, as the index files it by name.
void addTo(PtrList& list, const std::unique_ptr<NameHashTable>& index, SObject* object) {
  list.append(object);
  if (index != nullptr) index->insert(object);
}

void removeFrom(PtrList& list, const std::unique_ptr<NameHashTable>& index, SObject* object) {
  list.remove(object);
  if (index != nullptr) index->remove(object);
}

// A name that no object of the kind carries yet: "AUTO_SYM<n>".
template <class Find>
String freeSymbolName(Find find) {
  // Names in use are passed over until `find` returns null. `find` covers one kind of object, so
  // the name is known to be free for that kind alone.
  String name = symbolNameGenerator().next();
  while (find(name) != nullptr) name = symbolNameGenerator().next();
  return name;
}

}  // namespace

TypedListIterator<Primitive> Block::primitiveIterator() const {
  return TypedListIterator<Primitive>(primitives_);
}
TypedListIterator<Primitive> Block::ioBufferIterator() const {
  return TypedListIterator<Primitive>(ioBuffers_);
}
TypedListIterator<SFu> Block::functionUnitIterator() const {
  return TypedListIterator<SFu>(functionUnits_);
}
TypedListIterator<SIob> Block::iobIterator() const { return TypedListIterator<SIob>(iobs_); }
TypedListIterator<SPad> Block::padIterator() const { return TypedListIterator<SPad>(pads_); }
TypedListIterator<GlobalBlock> Block::globalBlockIterator() const {
  return TypedListIterator<GlobalBlock>(globalBlocks_);
}

// Primitives and IO buffers share one index, so findPrimitive finds a name in either list.
NameHashTable& Block::primitiveIndex() {
  return buildIndex(primitiveIndex_, primitives_, &ioBuffers_);
}
NameHashTable& Block::functionUnitIndex() { return buildIndex(functionUnitIndex_, functionUnits_); }
NameHashTable& Block::iobIndex() { return buildIndex(iobIndex_, iobs_); }

// Gives the index as it stands, without building it. Null means there is none to update: it is not
// built yet, or the object is a pad or a global block, which are searched for in their lists.
NameHashTable* Block::indexFor(const SObject* object) const {
  if (object->isPrimitive()) return primitiveIndex_.get();
  if (object->isSFu()) return functionUnitIndex_.get();
  if (object->isSIob()) return iobIndex_.get();
  return nullptr;
}

void Block::renameSObject(SObject* object, const String& name) {
  NameHashTable* index = indexFor(object);
  // The table finds an object by its name, so it must come out under the old name and go back
  // under the new one. An object that was not filed is not inserted, which keeps one not yet added
  // to the block out of the index.
  bool filed = index != nullptr && index->remove(object);
  object->assignName(name);
  if (filed) index->insert(object);
}

// ---- primitives ------------------------------------------------------------------------------

void Block::addPrimitive(Primitive* primitive) { addTo(primitives_, primitiveIndex_, primitive); }

void Block::addIoBufferPrimitive(Primitive* primitive) {
  addTo(ioBuffers_, primitiveIndex_, primitive);
}

void Block::removePrimitive(Primitive* primitive) {
  // Its constraints go first, so that the manager keeps none for an object that has left the
  // block.
  constraints_->deleteAllOf(primitive);
  // From whichever list holds it: an IO buffer left in its list after removal would be
  // used after it is deleted.
  removeFrom(primitives_, primitiveIndex_, primitive);
  ioBuffers_.remove(primitive);
}

Primitive* Block::findPrimitive(const String& name) {
  return static_cast<Primitive*>(primitiveIndex().find(name));
}

// A primitive found by name is returned whatever its element type; `type` applies to a new one.
// The name is set before addPrimitive, which may file it in the index.
Primitive* Block::findOrCreatePrimitive(const String& name, ElementType type) {
  if (Primitive* found = findPrimitive(name)) return found;
  auto* primitive = new Primitive(this, type);
  primitive->setName(name);
  addPrimitive(primitive);
  return primitive;
}

Primitive* Block::createAutoNamedPrimitive(ElementType type) {
  String name = freeSymbolName([this](const String& n) { return findPrimitive(n); });
  return findOrCreatePrimitive(name, type);
}

// ---- function units ------------------------------------------------------------------------

void Block::addFunctionUnit(SFu* unit) { addTo(functionUnits_, functionUnitIndex_, unit); }

void Block::removeFunctionUnit(SFu* unit) {
  constraints_->deleteAllOf(unit);
  removeFrom(functionUnits_, functionUnitIndex_, unit);
}

SFu* Block::findFunctionUnit(const String& name) {
  return static_cast<SFu*>(functionUnitIndex().find(name));
}

SFu* Block::findOrCreateFunctionUnit(const String& name) {
  if (SFu* found = findFunctionUnit(name)) return found;
  // Made through the factory so that a derived block can supply its own class; IOBs, pads and
  // global blocks are made the same way below.
  SFu* unit = newFunctionUnit();
  unit->setName(name);
  addFunctionUnit(unit);
  return unit;
}

SFu* Block::createAutoNamedFunctionUnit() {
  return findOrCreateFunctionUnit(
      freeSymbolName([this](const String& n) { return findFunctionUnit(n); }));
}

// ---- IOBs ------------------------------------------------------------------------------------

void Block::addIob(SIob* iob) { addTo(iobs_, iobIndex_, iob); }

void Block::removeIob(SIob* iob) {
  constraints_->deleteAllOf(iob);
  removeFrom(iobs_, iobIndex_, iob);
}

SIob* Block::findIob(const String& name) { return static_cast<SIob*>(iobIndex().find(name)); }

SIob* Block::findOrCreateIob(const String& name) {
  if (SIob* found = findIob(name)) return found;
  SIob* iob = createIob();
  iob->setName(name);
  addIob(iob);
  return iob;
}

SIob* Block::createAutoNamedIob() {
  return findOrCreateIob(freeSymbolName([this](const String& n) { return findIob(n); }));
}

// ---- pads ------------------------------------------------------------------------------------

void Block::addPad(SPad* pad) { pads_.append(pad); }

void Block::removePad(SPad* pad) {
  constraints_->deleteAllOf(pad);
  pads_.remove(pad);
}

// Pads have no index: this walks the list, and the first pad of the name wins.
SPad* Block::findPad(const String& name) const {
  TypedListIterator<SPad> it = padIterator();
  for (SPad* pad = it.first(); pad != nullptr; pad = it.next())
    if (pad->name() == name) return pad;
  return nullptr;
}

SPad* Block::findOrCreatePad(const String& name) {
  if (SPad* found = findPad(name)) return found;
  SPad* pad = createPad();
  pad->setName(name);
  addPad(pad);
  return pad;
}

SPad* Block::createAutoNamedPad() {
  return findOrCreatePad(freeSymbolName([this](const String& n) { return findPad(n); }));
}

// ---- global-net blocks -----------------------------------------------------------------------

void Block::addGlobalBlock(GlobalBlock* global) { globalBlocks_.append(global); }

void Block::removeGlobalBlock(GlobalBlock* global) {
  // remove returns null when the list does not hold the block, and then the GLOBAL_NET list is
  // tried.
  if (globalBlocks_.remove(global) == nullptr && globalNetBlocks_ != nullptr)
    globalNetBlocks_->remove(global);
}

GlobalBlock* Block::findGlobalBlockByName(const String& name) const {
  // Ordinary global blocks are searched before GLOBAL_NET ones. The second list is null until a
  // GLOBAL_NET block has been made.
  const PtrList* lists[] = {&globalBlocks_, globalNetBlocks_.get()};
  for (const PtrList* list : lists) {
    if (list == nullptr) continue;
    for (ListNode* node = list->headNode(); node != nullptr; node = node->next) {
      auto* global = static_cast<GlobalBlock*>(node->item);
      if (global->name() == name) return global;
    }
  }
  return nullptr;
}

// An existing block of the name keeps its own signal; `signal` applies to a new one and decides
// which list it joins. GLOBAL_NET blocks go apart because globalNetBlockIterator walks just their
// list.
GlobalBlock* Block::findOrCreateGlobalBlock(const String& name, int signal) {
  if (GlobalBlock* found = findGlobalBlockByName(name)) return found;
  GlobalBlock* global = createGlobalBlock();
  global->setSignal(signal);
  global->setName(name);
  if (signal == GlobalBlock::kGlobalNet) {
    if (globalNetBlocks_ == nullptr) globalNetBlocks_ = std::make_unique<PtrList>();
    globalNetBlocks_->append(global);
  } else {
    addGlobalBlock(global);
  }
  return global;
}

GlobalBlock* Block::findGlobalBlock(int signal) const {
  const PtrList* lists[] = {&globalBlocks_, globalNetBlocks_.get()};
  for (const PtrList* list : lists) {
    if (list == nullptr) continue;
    for (ListNode* node = list->headNode(); node != nullptr; node = node->next) {
      auto* global = static_cast<GlobalBlock*>(node->item);
      if (global->signal() == signal) return global;
    }
  }
  return nullptr;
}

// Returns the first block that has the signal, or makes one under an automatic name, so repeated
// calls for a signal give the same block.
GlobalBlock* Block::globalBlockFor(int signal) {
  if (GlobalBlock* found = findGlobalBlock(signal)) return found;
  String name = freeSymbolName([this](const String& n) { return findGlobalBlockByName(n); });
  return findOrCreateGlobalBlock(name, signal);
}

TypedListIterator<GlobalBlock> Block::globalNetBlockIterator() const {
  // Stands in for the missing list while no GLOBAL_NET block exists, so callers need no null
  // check. It is never freed, so an iterator can go on referring to it.
  static const PtrList* const none = new PtrList;
  return TypedListIterator<GlobalBlock>(globalNetBlocks_ != nullptr ? *globalNetBlocks_ : *none);
}

// ---- objects of any class ----------------------------------------------------------------------

void Block::removeSObject(SObject* object) {
  // The class is tested before each static_cast, which checks nothing itself. The object is
  // unlinked, not deleted, and an object of no known class is a fatal error.
  if (object->isPrimitive())
    removePrimitive(static_cast<Primitive*>(object));
  else if (object->isSFu())
    removeFunctionUnit(static_cast<SFu*>(object));
  else if (object->isSIob())
    removeIob(static_cast<SIob*>(object));
  else if (object->isSPad())
    removePad(static_cast<SPad*>(object));
  else if (object->isGlobalBlock())
    removeGlobalBlock(static_cast<GlobalBlock*>(object));
  else
    fatalError("blksobj", 58);
}

SObject* Block::findOrCreateSObjectLike(const SObject* object) {
  // Finds or makes this block's counterpart of an object that may belong to another block. A new
  // one gets the name and the element type or signal; nets and pins are not carried over.
  const String& name = object->name();
  if (object->isPrimitive())
    return findOrCreatePrimitive(name, static_cast<const Primitive*>(object)->elementType());
  if (object->isSFu()) return findOrCreateFunctionUnit(name);
  if (object->isSIob()) return findOrCreateIob(name);
  if (object->isSPad()) return findOrCreatePad(name);
  if (object->isGlobalBlock())
    return findOrCreateGlobalBlock(name, static_cast<const GlobalBlock*>(object)->signal());
  fatalError("blksobj", 134);
}

namespace {

// Walks its own copy of the block's lists, so the lists may change under the walk.
class BlockSObjectIterator : public Iterator {
public:
  // `lists` ends with a null pointer and is read in full here, so the caller's array may be a
  // local one. The copies are of pointers: the lists may change during the walk, but an object
  // deleted before its turn would still be handed out.
  explicit BlockSObjectIterator(const PtrList* const* lists) : walk_(snapshot_) {
    for (; *lists != nullptr; ++lists)
      for (ListNode* node = (*lists)->headNode(); node != nullptr; node = node->next)
        snapshot_.append(node->item);
  }

  Thing* first() override { return walk_.first(); }
  Thing* last() override { return walk_.last(); }
  Thing* next() override { return walk_.next(); }
  Thing* prev() override { return walk_.prev(); }
  bool contains(const Thing* item) override { return walk_.contains(item); }

private:
  // Must stay declared before walk_, which is initialised from it; members are built in
  // declaration order.
  PtrList snapshot_;
  ListIterator walk_;
};

}  // namespace

Iterator* Block::sobjectIterator() const {
  // Primitives, IO buffers and GLOBAL_NET blocks are left out of this walk. The iterator is
  // allocated for the caller, who must delete it.
  const PtrList* lists[] = {&functionUnits_, &globalBlocks_, &iobs_, &pads_, nullptr};
  return new BlockSObjectIterator(lists);
}

// ---- pads ---------------------------------------------------------------------------------------

void Block::markIoNets(int&) {
  // `found` keeps the order in which nets are met and `seen` drops repeats, so the order of the IO
  // net list does not depend on hashing.
  std::vector<Net*> found;
  std::unordered_set<const Net*> seen;
  auto gather = [&](Net* net) {
    if (net != nullptr && seen.insert(net).second) found.push_back(net);
  };
  TypedListIterator<SIob> iobs = iobIterator();
  for (SIob* iob = iobs.first(); iob != nullptr; iob = iobs.next()) gather(iob->padNet());
  TypedListIterator<Primitive> buffers = ioBufferIterator();
  for (Primitive* p = buffers.first(); p != nullptr; p = buffers.next()) {
    // The outer side of a buffer: input 0 of an IBUF, the first output of an OBUF. Buffers of
    // other element types add nothing.
    if (p->elementType() == ElementType::IBUF) gather(p->inputNet(0));
    if (p->elementType() == ElementType::OBUF) gather(p->firstOutputNet());
  }
  TypedListIterator<SPad> pads = padIterator();
  for (SPad* pad = pads.first(); pad != nullptr; pad = pads.next()) gather(pad->net());
  for (Net* net : found) markIoNet(net);
}

}  // namespace tw
