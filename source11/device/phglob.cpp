/*
 * Implements the chip-wide lines as routing sites: a coordinate that holds nothing but a signal,
 * and the site object built from it. Pin counts and routing classes are derived from that signal,
 * and a value without a line ends in a fatal report there. The mapping state is the inherited
 * mapped object, a list of instance references and a flag telling whether the object came in
 * through map; map, unmap and setMapped have to keep these three in step.
 */
#include "device/phglob.h"

#include <istream>
#include <ostream>

#include "design/block.h"
#include "design/instance.h"
#include "design/sglobal.h"
#include "device/aobject.h"
#include "device/die.h"
#include "foundation/util.h"

namespace tw {

static_assert(sizeof(GlobalCoord) <= kCoordCellSize, "a coordinate fits one pool cell");

bool GlobalCoord::equals(const PhCoord& other) const {
  return other.isGlobal() && other.globalSignal() == globalSignal();
}

std::ostream& GlobalCoord::writeFields(std::ostream& out) const {
  writeGlobalSignal(out, globalSignal());
  return out;
}

bool GlobalCoord::readFields(std::istream& in) {
  GlobalSignal signal;
  bool ok = readGlobalSignal(in, signal);
  // Stored before the result is known, so a failed read still changes the coordinate.
  a_ = static_cast<int16_t>(signal.value());
  return ok && signal != GlobalSignal::NONE;
}

std::ostream& GlobalCoord::writeTagged(std::ostream& out) const {
  out << "GLOB ";
  return writeFields(out);
}

// A line belongs to no cell, so the offset has no effect and the move succeeds; the caller still
// gets a clone of its own.
CoordPtr GlobalCoord::translated(const Point&, bool, bool& ok) const {
  ok = true;
  return clone();
}

// ---- PhGlobal ----------------------------------------------------------------------------------

namespace {

GlobalSignal checkedLineSignal(GlobalSignal signal) {
  if (!signal.isSignal()) TW_FATAL();
  return signal;
}

bool hasInputLine(GlobalSignal signal) {
  switch (checkedLineSignal(signal).value()) {
    case GlobalSignal::GLOBAL_G1:
    case GlobalSignal::GLOBAL_G2:
    case GlobalSignal::GLOBAL_CLK:
    case GlobalSignal::GLOBAL_CLR: return true;
  }
  return false;
}

int createdInputs(GlobalSignal signal) { return hasInputLine(signal) ? 1 : 0; }

// Sizes the output array once, at construction. A clock line whose block has 5 members gets 5
// outputs, although outputCount goes on answering 1; a missing tile, layout block or global block,
// or an empty one, gives 1.
int createdOutputs(GlobalSignal signal, AObject* tile) {
  if (signal.isRegisterAccess()) return Die::cellsPerSide();
  if (!hasInputLine(signal)) return 1;
  LayoutBlock* block = tile != nullptr ? tile->layoutBlock() : nullptr;
  const GlobalBlock* global = block != nullptr ? block->findGlobalBlock(signal) : nullptr;
  int members = global != nullptr ? global->memberCount() : 0;
  return members > 0 ? members : 1;
}

}  // namespace

// The counts come from the parameter, not from coord_, because the base is built before that
// member exists.
PhGlobal::PhGlobal(GlobalSignal signal, AObject* topTile)
    : PhObject(createdInputs(signal), createdOutputs(signal, topTile), topTile),
      coord_(signal) {}

PhGlobal::~PhGlobal() { refs_.clear(); }

PhConn* GlobalCoord::makePhysical(AObject* tile) const {
  return new PhGlobal(globalSignal(), tile);
}

String PhGlobal::describe() const { return coord_.text(); }

bool PhGlobal::copyStateFrom(const PhConn&) { return true; }

int PhGlobal::inputCount() const {
  checkedLineSignal(globalSignal());
  return 0;
}

int PhGlobal::inputArraySize() const { return createdInputs(globalSignal()); }

int PhGlobal::outputCount() const {
  GlobalSignal signal = checkedLineSignal(globalSignal());
  return signal.isRegisterAccess() ? Die::cellsPerSide() : 1;
}

bool PhGlobal::selectCode(uint8_t&) { TW_FATAL(); }

int PhGlobal::inClass(PhInput*) {
  return checkedLineSignal(globalSignal()).isRegisterAccess() ? 2 : 0;
}

int PhGlobal::outClass(PhInput*, PhOutput*) {
  switch (checkedLineSignal(globalSignal()).value()) {
    case GlobalSignal::GLOBAL_RDEN: return 10;
    case GlobalSignal::GLOBAL_WREN: return 11;
    case GlobalSignal::GLOBAL_REGDATA: return 12;
    case GlobalSignal::GLOBAL_REGWORD: return 9;
  }
  // Signals 0 to 5 are left here and give 9 to 14; the register-access signals have to be caught
  // above, or 6 would give 15.
  return globalSignal().value() + 9;
}

void PhGlobal::inputName(String& out, int) {
  out = String::format("%s on %s", SObject::defaultInputName(), coord_.text().c_str());
}

void PhGlobal::outputName(String& out, int) {
  out = String::format("%s on %s", globalOutputName(), coord_.text().c_str());
}

bool PhGlobal::inputIndexByName(const char*, int&) { return false; }

bool PhGlobal::outputIndexByName(const char* name, int& index) {
  for (int i = outputCount() - 1; i >= 0; --i) {
    if (String(globalOutputName()) == name) {
      index = i;
      return true;
    }
  }
  return false;
}


SObject* PhGlobal::mappedObjectCreate() {
  SObject* object = nullptr;
  if (mappedObject(object)) return object;
  GlobalBlock* global = layoutBlock()->globalBlockFor(globalSignal());
  // Mapped through setMapped and not through map, so the block stays when the last reference is
  // dropped.
  setMapped(global);
  return global;
}

void PhGlobal::map(SObject* object, InstanceRef* ref) {
  SObject* mapped = nullptr;
  if (!mappedObject(mapped)) {
    mappedThroughRef_ = true;
    // The base method is named explicitly, since this class's own setMapped would reset the flag
    // just set.
    PhObject::setMapped(object);
  }
  // A mapping without a reference has nothing to keep in the list.
  if (ref != nullptr) refs_.append(ref);
}

bool PhGlobal::unmap(SObject*, InstanceRef* ref) {
  if (ref != nullptr) refs_.remove(ref);
  // With references r1 and r2, removing r1 keeps the mapped object and removing r2 clears it. An
  // object from setMapped has the flag down and survives an empty list.
  if (mappedThroughRef_ && refs_.isEmpty()) {
    PhObject::clearMapped(nullptr);
    mappedThroughRef_ = false;
  }
  return false;
}

InstanceRef* PhGlobal::instanceRef() const { return static_cast<InstanceRef*>(refs_.firstItem()); }

bool PhGlobal::setMapped(SObject* object) {
  mappedThroughRef_ = false;
  return PhObject::setMapped(object);
}

}  // namespace tw
