// The layout records of a block file: after the netlist records of a block, one LAYOUT
// record per layout, holding the instance entries and the tile tree with what is fixed on
// it (which logical object sits on which site; the connections, files/phread).
//
//   (LAYOUT DEFAULT
//    (INSTREF I1 DEFAULT (AT 4 8))
//    (TOPTILE 3 (TILE 3 0 0
//     (IOBREF PIN_A BOTTOM 6)
//     (PADREF P_A BOTTOM 6)
//     (TILE 2 0 0
//      (TILE 1 4 8
//       (TILE 0 6 11
//        (FUNREF U1)
//        (FUNIN X1 (MUXOUT 0 6 11 0 PFU_X1 0 )))))
//    )))
//
// Each TILE record names its tile by level and origin, so the reader does not depend on the
// nesting: a record makes its tile and every tile on the way. Every site and tile a record
// names is checked against the die before it is asked for.

#include <cstring>
#include <istream>
#include <ostream>

#include "design/block.h"
#include "design/design.h"
#include "design/instance.h"
#include "design/phlay.h"
#include "design/sfu.h"
#include "design/siob.h"
#include "design/spad.h"
#include "device/die.h"
#include "device/hightile.h"
#include "device/lowtile.h"
#include "device/midtile.h"
#include "device/phfu.h"
#include "device/phiob.h"
#include "device/phpad.h"
#include "files/phread.h"
#include "files/reader.h"
#include "foundation/msgids.h"
#include "foundation/sexpr.h"
#include "foundation/util.h"

namespace tw {

namespace {

bool isKeyword(const char* keyword, const char* word) { return std::strcmp(keyword, word) == 0; }

void writeAll(std::unique_ptr<Iterator> it, int& status, std::ostream& out, int indent) {
  for (Thing* item = it->first(); item != nullptr; item = it->next())
    item->writeThing(status, out, indent);
}

// Whether the point is the origin of a tile of that level on the die: the chip at 0 0, a
// 16 x 16 or 4 x 4 tile at multiples of its size, any cell of the die.
bool isTileOrigin(HighTile& top, int level, const Point& p) {
  if (level < Level::LEVEL0 || level > Level::LEVEL3 || !top.containsPoint(p)) return false;
  if (level == Level::LEVEL3) return p.x == 0 && p.y == 0;
  const int size = level == Level::LEVEL2 ? 16 : level == Level::LEVEL1 ? 4 : 1;
  return p.x % size == 0 && p.y % size == 0;
}

// Maps the object of a site reference onto its site. A site holds one object, and an object
// sits on one site: a reference against either is refused (ERROR 49951). The placement table
// records the site as it goes, so that a second reference to the object is seen; the layout's
// set-up fills the table afresh.
void mapFromRecord(PhObject& site, SObject* object, int& status) {
  Layout* layout = site.layout();
  SObject* held = nullptr;
  PhObject* placed = nullptr;
  if ((site.mappedObject(held) && held != object) ||
      (layout->findPlacement(object, placed) && placed != &site)) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, layout->describe(), kMsgSiteOrObjectTaken,
                  object->describe(), currentLineNumber(), readerFileName());
    return;
  }
  site.setMapped(object);
  layout->setPlacement(object, &site);
}

// IOBREF and PADREF: the logical object's name and the site's side and position.
void readSiteReference(HighTile& top, bool pad, int& status, std::istream& in) {
  const char* keyword = pad ? "PADREF" : "IOBREF";
  LayoutBlock* block = top.layoutBlock();
  Layout* layout = top.layout();
  String name;
  readSymbol(in, name);
  name.toUpper();
  IobCoord iobCoord;
  PadCoord padCoord;
  PhCoord& coord = pad ? static_cast<PhCoord&>(padCoord) : iobCoord;
  bool valid = coord.readFields(in) && !coord.isOffChip() && !inputEnded(in);
  // A pad place of the die that no I/O block serves holds no pad.
  if (valid && pad) valid = dieIobRecord(coord.side(), coord.position()).hasPair();
  if (!valid) {
    skipBadLayoutRecord(in, status, keyword, layout, currentLineNumber());
    return;
  }
  SObject* object = pad ? static_cast<SObject*>(block->findPad(name)) : block->findIob(name);
  if (object == nullptr) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, layout->describe(),
                  pad ? kMsgCouldNotFindPad : kMsgCouldNotFindIob, name, block->describe());
  } else {
    mapFromRecord(*top.siteCreate(coord), object, status);
  }
  skipToListEnd(in);
}

}  // namespace

// ---- the block's layouts -------------------------------------------------------------------

void LayoutBlock::readKeyword(int& status, const char* keyword, std::istream& in,
                              Thing* context) {
  if (!isKeyword(keyword, "LAYOUT")) {
    Block::readKeyword(status, keyword, in, context);
    return;
  }
  Design* owner = design() != nullptr ? design() : dynamic_cast<Design*>(context);
  if (owner == nullptr || !owner->ensurePart()) {
    raiseStatus(status, kStatusError);
    if (owner == nullptr || !owner->isPartUnreadable())
      reportMessage(Severity::Error, MessageModule::Reader, name(), kMsgNoPartSet, ".ini");
    skipToListEnd(in);
    return;
  }
  readThing(createLayout(false), status, in, this);
}

void LayoutBlock::readEnd(int& status, Thing* context) {
  Block::readEnd(status, context);
  if (status >= kStatusError) return;
  TypedListIterator<Layout> it = layoutIterator();
  for (Layout* layout = it.first(); layout != nullptr; layout = it.next()) layout->finishSetUp();
}

void LayoutBlock::releaseBeforeWriting() {
  // Asking for the default layout of a block without layouts would make one.
  if (layouts_.firstItem() != nullptr) defaultLayout()->topTile()->release(0);
}

// ---- LAYOUT and INSTREF --------------------------------------------------------------------

void Layout::readBegin(int&, std::istream& in, Thing*) {
  String name;
  readSymbol(in, name);
  setName(name);
}

void Layout::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (isKeyword(keyword, "INSTREF")) {
    // Kept even without its instance: setting the layout up drops such entries.
    InstanceRef* reference = newInstanceRef(nullptr);
    readThing(reference, status, in, context);
    addInstanceRef(reference);
  } else if (isKeyword(keyword, "TOPTILE")) {
    int level;
    readSignedInteger(in, level);   // the top tile is the chip whatever the file says
    readThing(topTile(), status, in, context);
  } else {
    readUnknownKeyword(status, keyword, in, context);
  }
}

void Layout::writeHeader(int& status, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(LAYOUT " << name();
  TypedListIterator<InstanceRef> it = instanceIterator();
  for (InstanceRef* reference = it.first(); reference != nullptr; reference = it.next()) {
    // An entry made after the design was opened (a new default layout's) is not bound yet;
    // binding it keeps its placement in the file.
    Instance* instance = reference->instance();
    if (reference->layout() == nullptr && instance != nullptr &&
        dynamic_cast<LayoutBlock*>(instance->block()) != nullptr)
      reference->resolveLayout(this);
    reference->writeThing(status, out, indent + 1);
  }
  topTile_->writeThing(status, out, indent + 1);
  out << ')';
}

void InstanceRef::readBegin(int& status, std::istream& in, Thing* context) {
  auto* block = dynamic_cast<Block*>(context);
  TW_CHECK(block != nullptr);
  String name;
  readSymbol(in, name);
  name.toUpper();
  if (fieldCutByEnd(status, in)) return;
  instance_ = block->findInstance(name);
  if (instance_ == nullptr) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, describe(), kMsgCouldNotFindInstance,
                  name, block->describe());
  }
  String layoutName;
  readSymbol(in, layoutName);
  setLayoutName(layoutName, nullptr);
}

void InstanceRef::readKeyword(int& status, const char* keyword, std::istream& in,
                              Thing* context) {
  if (!isKeyword(keyword, "AT")) {
    readUnknownKeyword(status, keyword, in, context);
    return;
  }
  position_ = Point();
  int x, y;
  if (!readSignedInteger(in, x) || !readSignedInteger(in, y)) {
    skipBadLayoutRecord(in, status, keyword, context, currentLineNumber());
    return;
  }
  setPosition(Point(x, y));
  skipToListEnd(in);
}

void InstanceRef::writeHeader(int&, std::ostream& out, int indent) {
  if (instance_ == nullptr || layout_ == nullptr) return;
  writeIndent(out, indent);
  out << "(INSTREF " << instance_->name() << ' ' << layout_->name();
  if (isPlaced()) out << " (AT " << position_.x << ' ' << position_.y << ')';
  out << ')';
}

// ---- the tiles -----------------------------------------------------------------------------

void NewTile::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (isKeyword(keyword, "TILE")) {
    int level = 0;
    int x = kUndefinedCoord, y = kUndefinedCoord;
    bool complete = readSignedInteger(in, level) && readSignedInteger(in, x) &&
                    readSignedInteger(in, y);
    Point origin(x, y);
    // A TILE record names a tile of a lower level than the tile whose record holds it; the
    // one exception is the top tile's own record inside TOPTILE (read with the layout's
    // context, not the top tile's). Reading is recursive, so a file that nested records
    // at one level, or went back up, could otherwise nest without end.
    bool ownTopRecord = level == Level::LEVEL3 && this == top() && context != this;
    if (!complete || !isTileOrigin(*top(), level, origin) ||
        (level >= this->level() && !ownTopRecord)) {
      skipBadLayoutRecord(in, status, keyword, layout(), currentLineNumber());
      return;
    }
    readThing(tileAt(origin, Level(level)), status, in, this);
  } else if (isKeyword(keyword, "MUXOUT") || isKeyword(keyword, "MUXIN")) {
    readMuxInputRecord(*this, isKeyword(keyword, "MUXIN"), status, in);
  } else {
    readUnknownKeyword(status, keyword, in, this);
  }
}

void NewTile::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(TILE " << level() << ' ' << x() << ' ' << y();
}

void NewTile::writeBody(int&, std::ostream&, int) { TW_FATAL(); }

void HighTile::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (isKeyword(keyword, "IOBREF") || isKeyword(keyword, "PADREF")) {
    readSiteReference(*this, isKeyword(keyword, "PADREF"), status, in);
    return;
  }
  if (readIobInputRecord(*this, keyword, status, in)) return;
  NewTile::readKeyword(status, keyword, in, context);
}

void HighTile::writeHeader(int&, std::ostream& out, int indent) {
  writeIndent(out, indent);
  out << "(TOPTILE " << level() << " (TILE " << level() << ' ' << x() << ' ' << y();
}

void HighTile::writeBody(int& status, std::ostream& out, int indent) {
  // The global lines are the same in every layout: nothing of them is written.
  writeAll(newIobIterator(), status, out, indent + 1);
  writeAll(newPadIterator(), status, out, indent + 1);
  writeAll(newEdgeMuxIterator(), status, out, indent + 1);
  for (int i = 0; i < tilesPerSide_; ++i)
    for (int j = 0; j < tilesPerSide_; ++j)
      if (NewTile* child = childAt(i, j)) child->writeThing(status, out, indent + 1);
  writeIndent(out, indent);
  out << "))";
}

void MidTile::writeBody(int& status, std::ostream& out, int indent) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (NewTile* c = childAt(i, j)) c->writeThing(status, out, indent + 1);
  out << ')';
}

void LowTile::readKeyword(int& status, const char* keyword, std::istream& in, Thing* context) {
  if (isKeyword(keyword, "FUNREF"))
    readThing(fuCreate(), status, in, this);
  else if (isKeyword(keyword, "FUNIN"))
    readFunctionInputRecord(*this, status, in);
  else
    NewTile::readKeyword(status, keyword, in, context);
}

void LowTile::writeBody(int& status, std::ostream& out, int indent) {
  if (fu_ != nullptr) fu_->writeThing(status, out, indent + 1);
  writeAll(muxIterator(), status, out, indent + 1);
  out << ')';
}

// ---- the site references -------------------------------------------------------------------

void PhFu::readBegin(int& status, std::istream& in, Thing*) {
  String name;
  readSymbol(in, name);
  name.toUpper();
  if (fieldCutByEnd(status, in)) return;
  LayoutBlock* block = layoutBlock();
  SFu* unit = block->findFunctionUnit(name);
  if (unit == nullptr) {
    raiseStatus(status, kStatusError);
    reportMessage(Severity::Error, MessageModule::Reader, block->name(), kMsgCannotFindFunctionUnit,
                  name);
  } else {
    mapFromRecord(*this, unit, status);
  }
}

void PhFu::readKeyword(int& status, const char* keyword, std::istream& in, Thing*) {
  readUnknownKeyword(status, keyword, in, this);
}

void PhFu::writeHeader(int&, std::ostream& out, int indent) {
  SObject* unit = nullptr;
  if (!mappedObject(unit)) return;
  writeIndent(out, indent);
  out << "(FUNREF " << unit->name() << ')';
}

void PhIob::writeHeader(int&, std::ostream& out, int indent) {
  SObject* iob = nullptr;
  if (!mappedObject(iob)) return;
  writeIndent(out, indent);
  out << "(IOBREF " << iob->name() << ' ';
  coord_.writeFields(out) << ')';
}

void PhPad::writeHeader(int&, std::ostream& out, int indent) {
  SObject* pad = nullptr;
  if (!mappedObject(pad)) return;
  writeIndent(out, indent);
  out << "(PADREF " << pad->name() << ' ';
  coord_.writeFields(out) << ')';
}

}  // namespace tw
